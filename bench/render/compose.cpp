#include "render/compose.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>

#include "gaugebench/layout.h"
#include "render/picture_blend.h"
#include "support/picture_bounds.h"

namespace gb::render {

namespace layout = gaugebench::layout;

namespace {

// Draws rows [firstRow, firstRow + rows) of `picture` with its top-left at
// gauge pixel (x, y). The picture is clipped to the canvas once, and its
// ready-to-blend rows are copied a span at a time: whole rows, or where
// black is transparent only the runs that are not black.
void drawPicture(Composition& out, const BlendPicture& picture, int64_t x, int64_t y, bool transparentBlack,
                 int firstRow = 0, int rows = INT_MAX) {
  assert(picture.rgba.size() == size_t(picture.width) * size_t(picture.height) &&
         picture.rowRuns.size() == size_t(picture.height) + 1);
  const int rowBegin = std::max(0, firstRow);
  const int rowEnd = std::min(picture.height, firstRow + std::min(rows, picture.height));
  // Canvas position of the picture's column 0 and of its row 0.
  const int64_t left = x + out.originX;
  const int64_t top = y + out.originY - firstRow;
  const int64_t canvasWidth = out.image.width, canvasHeight = out.image.height;
  const int colBegin = int(std::clamp<int64_t>(-left, 0, picture.width));
  const int colEnd = int(std::clamp<int64_t>(canvasWidth - left, 0, picture.width));
  if (colBegin >= colEnd || rowBegin >= rowEnd) return;
  const int visibleBegin = int(std::clamp<int64_t>(-top, rowBegin, rowEnd));
  const int visibleEnd = int(std::clamp<int64_t>(canvasHeight - top, visibleBegin, rowEnd));
  auto copy = [&](int row, int begin, int end) {
    const uint32_t* source = picture.rgba.data() + size_t(row) * size_t(picture.width) + size_t(begin);
    Rgba* target = out.image.pixels.data() + size_t(top + row) * size_t(canvasWidth) + size_t(left + begin);
    std::memcpy(static_cast<void*>(target), source, size_t(end - begin) * sizeof(Rgba));
  };
  for (int row = visibleBegin; row < visibleEnd; ++row) {
    if (!transparentBlack) {
      copy(row, colBegin, colEnd);
      continue;
    }
    for (uint32_t r = picture.rowRuns[size_t(row)]; r < picture.rowRuns[size_t(row) + 1]; ++r) {
      const int begin = std::max(picture.runs[r].begin, colBegin), end = std::min(picture.runs[r].end, colEnd);
      if (begin < end) copy(row, begin, end);
    }
  }
}

struct Bounds {
  int64_t left = 0, top = 0, right = 0, bottom = 0;  // exclusive right/bottom
  void add(int64_t x, int64_t y, int64_t w, int64_t h) {
    left = std::min(left, x);
    top = std::min(top, y);
    right = std::max(right, x + w);
    bottom = std::max(bottom, y + h);
  }
};

}  // namespace

CompositionGeometry compositionGeometry(const host::Frame& frame, const ComposeOptions& options) {
  if (!options.overflow) return {frame.width, frame.height, 0, 0};
  // Everything drawn, plus a one-pixel margin for the extent's outline.
  Bounds b{-1, -1, frame.width + 1, frame.height + 1};
  for (const host::ElementPlacement& e : frame.elements) {
    if (!e.picture) continue;
    const host::Box box = host::elementBounds(e);
    b.add(box.x, box.y, box.width, box.height);
  }
  // Positions come from variables and the module: clipped to the canvas
  // before any size is worked out from them.
  b.left = std::max<int64_t>(b.left, -kOverflowMargin);
  b.top = std::max<int64_t>(b.top, -kOverflowMargin);
  b.right = std::min<int64_t>(b.right, int64_t(frame.width) + kOverflowMargin);
  b.bottom = std::min<int64_t>(b.bottom, int64_t(frame.height) + kOverflowMargin);
  return {int(b.right - b.left), int(b.bottom - b.top), int(-b.left), int(-b.top)};
}

Result<Composition> compose(const host::Frame& frame, const ComposeOptions& options) {
  const CompositionGeometry geometry = compositionGeometry(frame, options);
  if (Status size = checkPictureSize(geometry.width, geometry.height,
                                     options.overflow ? "the overflow view" : "the frame");
      !size)
    return size.error();
  Composition out;
  out.image = RgbaImage(geometry.width, geometry.height);
  out.originX = geometry.originX;
  out.originY = geometry.originY;
  for (const host::ElementPlacement& e : frame.elements) {
    if (!e.picture) continue;
    const bool transparent = e.imageFlags & layout::kImageFlagTransparentBlack;
    Result<std::shared_ptr<const BlendPicture>> picture = blendPictureOf(e.picture);
    if (!picture) return picture.error();
    if (e.kind == layout::kMovingImage && e.window) {
      Result<std::shared_ptr<const BlendPicture>> window = blendPictureOf(e.window);
      if (!window) return window.error();
      drawPicture(out, **window, e.x, e.y, false);
      drawPicture(out, **picture, e.x, e.y, transparent, e.stripRow, e.window->height);
    } else {
      drawPicture(out, **picture, int64_t(e.x) + e.dx, int64_t(e.y) + e.dy, transparent);
    }
  }
  if (options.overflow) {
    // The outline shows where nothing is drawn, so every picture stays whole.
    auto mark = [&](int gx, int gy) {
      Rgba& pixel = out.image.at(out.originY + gy, out.originX + gx);
      if (pixel.a == 0) pixel = kExtentOutline;
    };
    for (int x = -1; x <= frame.width; ++x) {
      mark(x, -1);
      mark(x, frame.height);
    }
    for (int y = -1; y <= frame.height; ++y) {
      mark(-1, y);
      mark(frame.width, y);
    }
  }
  return out;
}

}  // namespace gb::render
