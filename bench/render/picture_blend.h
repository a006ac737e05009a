// A picture made ready to blend: its pixels in the byte order a frame holds
// them, and the runs of each row that are not pure black, so that drawing a
// frame copies row spans. Made once per picture the host loaded and kept
// while the picture lives.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/picture.h"
#include "support/result.h"

namespace gb::render {

struct BlendPicture {
  int width = 0;
  int height = 0;
  // RGBA bytes in memory order, alpha 255 (what a frame's pixels are).
  std::vector<uint32_t> rgba;
  // Per row, the runs of columns [begin, end) that are not pure black:
  // what is drawn where black is transparent. Row r's runs are
  // runs[rowRuns[r]] to runs[rowRuns[r + 1]].
  struct Run {
    int begin = 0, end = 0;
  };
  std::vector<Run> runs;
  std::vector<uint32_t> rowRuns;
};

// Refuses a picture whose pixel count does not match its size.
Result<BlendPicture> readyToBlend(const host::Picture& picture);

// The ready form of `picture`, made at its first use and shared by every
// frame that shows it for as long as the picture lives. Safe to call from
// several threads.
Result<std::shared_ptr<const BlendPicture>> blendPictureOf(const std::shared_ptr<const host::Picture>& picture);

}  // namespace gb::render
