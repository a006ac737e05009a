// The one bound on every picture the bench makes: a bitmap it decodes, a
// frame it composes, an enlarged copy, a PNG it writes. It lies just above
// the largest picture a sound module asks for (the overflow view of
// quandel.gau at scale 16 with its 4,164-row strip in full, 1184 x 66,624),
// so a variable set far out, or a hostile module, cannot make the bench
// spend gigabytes; sizes are checked before the memory is taken.
#pragma once

#include <cstdint>
#include <string>

#include "support/result.h"

namespace gb {

inline constexpr uint64_t kMaxPicturePixels = 80'000'000;

// `what` names the picture: "the overflow view at scale 16".
inline Status checkPictureSize(int64_t width, int64_t height, const std::string& what) {
  if (width < 0 || height < 0 || (height > 0 && uint64_t(width) > kMaxPicturePixels / uint64_t(height)))
    return Error{what + " would be " + std::to_string(width) + " x " + std::to_string(height) +
                 " pixels; pictures are bounded at " + std::to_string(kMaxPicturePixels) + " pixels"};
  return Ok{};
}

}  // namespace gb
