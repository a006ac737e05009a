/*
 * Prepares a picture for blending. It checks that the pixel count matches width times height,
 * converts each packed pixel into an opaque RGBA word, and records each row's runs of non-black
 * pixels. rowRuns[r] to rowRuns[r + 1] index the runs of row r.
 */
#include "panel/picture_blend.h"

#include <bit>
#include <string>

#include "support/number_text.h"

namespace gb::panel {

static_assert(std::endian::native == std::endian::little, "frames hold RGBA bytes in memory order");

Status readyToBlend(Picture& picture) {
  if (picture.width < 0 || picture.height < 0 ||
      picture.rgb.size() != size_t(picture.width) * size_t(picture.height))
    return Error{"picture " + hex(picture.resourceId) + " has " + std::to_string(picture.rgb.size()) + " pixels for " + std::to_string(picture.width) +
                 " x " + std::to_string(picture.height)};
  picture.rgba.resize(picture.rgb.size());
  picture.runs.clear();
  picture.rowRuns.assign(size_t(picture.height) + 1, 0);
  for (int row = 0; row < picture.height; ++row) {
    picture.rowRuns[size_t(row)] = uint32_t(picture.runs.size());
    const size_t first = size_t(row) * size_t(picture.width);
    int runBegin = -1;
    for (int col = 0; col < picture.width; ++col) {
      const uint32_t rgb = picture.rgb[first + size_t(col)];
      // Swaps the low and high bytes, keeps the middle one and sets alpha; rgb 0x112233 gives
      // 0xFF332211, stored little-endian as the bytes 11 22 33 FF.
      picture.rgba[first + size_t(col)] = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | 0xFF000000u;
      // Runs are half-open [begin, end): the row 0, 5, 5, 0 gives the run {1, 3}, and a run still
      // open at the row's end closes at width.
      if (rgb != 0 && runBegin < 0) runBegin = col;
      if (rgb == 0 && runBegin >= 0) {
        picture.runs.push_back({runBegin, col});
        runBegin = -1;
      }
    }
    if (runBegin >= 0) picture.runs.push_back({runBegin, picture.width});
  }
  picture.rowRuns[size_t(picture.height)] = uint32_t(picture.runs.size());
  return Ok{};
}

}  // namespace gb::panel
