// Numbers as text, in one place: how the bench prints them (hex addresses
// and ids, decimal values) and how people write them in scripts and on the
// command line (one grammar for both).
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <type_traits>

namespace gb {

// "0x1f4": lowercase, at least `minDigits` digits (zero-padded).
std::string hex(uint64_t value, int minDigits = 1);

// "1.5", "4096", "-0": the shortest text that reads back as the same double.
std::string formatNumber(double value);

// "1.250": seconds of wall-clock time to the millisecond, as run times and
// reports give them.
std::string formatSeconds(double seconds);

// A whole number written in full: decimal ("318", "-5" for signed types) or
// hex after 0x ("0x13e"), with nothing before or after it and no sign after
// the 0x.
template <class Int>
bool parseWholeNumber(const std::string& text, Int& value) {
  static_assert(std::is_integral_v<Int>);
  if (text.empty() || text[0] == '+') return false;
  int base = 10;
  const char* begin = text.data();
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    begin += 2;
    if (*begin == '-' || *begin == '+') return false;
  }
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// A host variable's token: a 32-bit whole number, decimal or hex.
inline bool parseVariableToken(const std::string& text, uint32_t& token) { return parseWholeNumber(text, token); }

// A finite decimal number written in full ("4096", "-0.5", "+1e3", "1e+08"),
// with one sign at most and nothing before or after it: every value a user
// gives (script steps, --set, what the viewer records).
bool parseFiniteNumber(const std::string& text, double& value);

}  // namespace gb
