// Composing a frame into a picture the way the host draws: elements in chain
// order over each other; pure black transparent where image flag 0x1 is set;
// sliders moved by their displacement; a moving strip shown through its
// window, which is drawn opaque. Clipped to the gauge's extent, or, in the
// overflow view, every picture in full with the extent outlined, on a canvas
// reaching at most kOverflowMargin past the extent.
#pragma once

#include "host/frame.h"
#include "host/mouse_layout.h"
#include "render/rgba_image.h"
#include "support/result.h"

namespace gb::render {

struct ComposeOptions {
  bool overflow = false;
};

struct Composition {
  RgbaImage image;
  int originX = 0, originY = 0;  // where gauge pixel (0, 0) lies in the image
};

// The composed picture's size and where gauge pixel (0, 0) lies in it,
// without drawing anything.
struct CompositionGeometry {
  int width = 0, height = 0;
  int originX = 0, originY = 0;
};
CompositionGeometry compositionGeometry(const host::Frame& frame, const ComposeOptions& options);

// The overflow view reaches at most this far past each edge of the extent:
// enough for every picture of a sound module in full, while a picture moved
// far off by a variable is cut at the canvas edge.
inline constexpr int kOverflowMargin = 4200;

// Fails when the canvas would pass the bound on every picture, or a
// picture's pixel count does not match its size.
Result<Composition> compose(const host::Frame& frame, const ComposeOptions& options);

// The colour of the extent outline in the overflow view.
inline constexpr Rgba kExtentOutline{255, 0, 255, 255};

}  // namespace gb::render
