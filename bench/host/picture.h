// A bitmap of the module as the host holds it: palette-resolved RGB pixels.
// How it is drawn is the render layer's business.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/result.h"

namespace gb::host {

struct Picture {
  uint32_t resourceId = 0;
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, row-major from the top row; empty for a host that never draws
};

// Supplies the picture for a resource id (from the module's resources, or a
// fixture in tests).
using PictureSource = std::function<Result<Picture>(uint32_t resourceId)>;

// Refuses a picture whose pixel count does not match its size.
Status checkPixelCount(const Picture& picture);

}  // namespace gb::host
