/*
 * Refuses a picture with a negative side or a pixel buffer that is not exactly width times height,
 * naming its resource id in the error.
 */
#include "host/picture.h"

#include <string>

#include "support/number_text.h"

namespace gb::host {

Status checkPixelCount(const Picture& picture) {
  if (picture.width >= 0 && picture.height >= 0 &&
      picture.rgb.size() == size_t(picture.width) * size_t(picture.height))
    return Ok{};
  return Error{"picture " + hex(picture.resourceId) + " has " + std::to_string(picture.rgb.size()) +
               " pixels for " + std::to_string(picture.width) + " x " + std::to_string(picture.height)};
}

}  // namespace gb::host
