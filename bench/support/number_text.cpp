/*
 * Formats numbers with snprintf and to_chars, and parses decimal text with from_chars.
 */
#include "support/number_text.h"

#include <cmath>
#include <cstdio>

namespace gb {

std::string hex(uint64_t value, int minDigits) {
  char text[24];
  // The * takes the width from minDigits: hex(31, 4) gives 0x001f.
  std::snprintf(text, sizeof text, "0x%0*llx", minDigits, static_cast<unsigned long long>(value));
  return text;
}

std::string formatNumber(double value) {
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : "?";
}

std::string formatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

bool parseFiniteNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  // At most one sign, before the digits: "+-5" and "--5" are no numbers.
  const char* begin = text.data();
  // from_chars takes a leading minus but no plus, so a plus is skipped here and a minus right
  // after it is refused.
  if (*begin == '+') ++begin;
  if (begin != text.data() && begin < text.data() + text.size() && *begin == '-') return false;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  // The whole text must be read, so "5x" fails, and infinity or NaN is refused.
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

}  // namespace gb
