// UTF-16LE text from Windows structures (resource names, version strings)
// as UTF-8: the one decoder of it in the bench.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace gb {

// Decodes little-endian UTF-16 code units (an odd last byte is ignored);
// a surrogate without its partner becomes U+FFFD, so the result is always
// well-formed UTF-8.
std::string utf16ToUtf8(std::span<const uint8_t> units);

}  // namespace gb
