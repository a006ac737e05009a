/*
 * Encodes three bytes at a time into four alphabet characters and pads the last group with '='.
 * Decoding goes the other way through a 256-entry table and rejects a bad length, an unknown
 * character or misplaced padding.
 */
#include "support/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace gb {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte maps to its 6-bit value, or to -1 when it is outside the alphabet.
constexpr std::array<int8_t, 256> decodingTable() {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = int8_t(i);
  return table;
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // n input bytes give n+1 characters and the rest '=': the single byte "M" becomes two
    // characters, then "==".
    for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
  static constexpr std::array<int8_t, 256> kTable = decodingTable();
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    uint32_t group = 0;
    std::size_t padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding only ends the text: "x=" or "xx==" in the last group.
      if (c == '=') {
        if (!last || k < 2 || (k == 2 && text[i + 3] != '=')) return std::nullopt;
        ++padding;
        // A padding character still shifts by six bits, so the real bytes keep their places in the
        // 24-bit group.
        group <<= 6;
        continue;
      }
      const int8_t value = kTable[static_cast<unsigned char>(c)];
      if (value < 0) return std::nullopt;
      group = group << 6 | uint32_t(value);
    }
    // Each '=' removes one output byte, so "xx==" yields one byte.
    for (std::size_t k = 0; k < 3 - padding; ++k) bytes += char((group >> (16 - 8 * k)) & 0xff);
  }
  return bytes;
}

}  // namespace gb
