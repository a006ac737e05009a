/*
 * Composes a frame at scale 1. Only when an enlargement or mouse areas are asked for does it make
 * a separate enlarged copy and outline the areas on that copy.
 */
#include "render/frame_picture.h"

#include <cassert>

#include "render/overlay.h"

namespace gb::render {

Result<FramePicture> framePicture(const host::Frame& frame, const PictureOptions& options) {
  assert(options.scale >= 1);
  Result<Composition> composed = compose(frame, {.overflow = options.overflow});
  if (!composed) return composed.error();
  FramePicture picture{std::move(*composed), std::nullopt};
  // Scale 1 with no areas returns the composition alone, so shown() reads it and no pixels are
  // copied.
  if (options.scale == 1 && !options.areas) return picture;
  Result<RgbaImage> larger = enlarged(picture.composition.image, options.scale);
  if (!larger) return larger.error();
  if (options.areas)
    drawMouseAreas(*larger, *options.areas, options.scale, picture.composition.originX, picture.composition.originY);
  picture.enlargement = std::move(*larger);
  return picture;
}

}  // namespace gb::render
