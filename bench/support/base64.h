// Base64 (RFC 4648, with padding): pictures carried inside text, in the
// HTML report's data and in a recorded script's picture block.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gb {

std::string base64Encode(std::string_view bytes);

// The bytes, or nothing when `text` is not base64 (a character outside the
// alphabet, a length that is not a multiple of four, padding inside).
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace gb
