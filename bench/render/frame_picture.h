// A frame made into the picture a person looks at: the one recipe for the
// picture files, the viewer's served frames and animations. The frame is
// composed the way the host draws (render/compose.h), each pixel repeated
// `scale` times without smoothing, and the mouse areas outlined and labelled
// over it when given. The composition itself stays at scale 1: golden
// pictures are compared with that, whatever the enlargement.
#pragma once

#include <optional>

#include "host/frame.h"
#include "host/mouse_layout.h"
#include "render/compose.h"
#include "render/rgba_image.h"
#include "support/result.h"

namespace gb::render {

struct PictureOptions {
  bool overflow = false;                      // the overflow view (render/compose.h)
  int scale = 1;                              // 1 and up: the enlargement
  const host::MouseLayout* areas = nullptr;  // outlined when given
};

struct FramePicture {
  // As the host draws it, at scale 1, with where gauge pixel (0, 0) lies.
  Composition composition;
  // The picture with the enlargement and the outlines; absent where that is
  // the composition itself (scale 1, no areas), which is then not copied.
  std::optional<RgbaImage> enlargement;

  const RgbaImage& shown() const { return enlargement ? *enlargement : composition.image; }
};

// Fails as composing fails, or when the enlarged picture would pass the
// bound on every picture.
Result<FramePicture> framePicture(const host::Frame& frame, const PictureOptions& options);

}  // namespace gb::render
