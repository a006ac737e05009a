/*
 * Compares two engines' runs of the same call, or their writable images, and reports the first
 * disagreement as one line naming both sides. firstDifference walks a record from the call's
 * identity through its outcome, the services called and the state at return to the result
 * registers, stopping at the first field that differs, so an earlier mismatch hides later ones.
 * firstImageDifference reads both images chunk by chunk over the first engine's writable ranges.
 */
#include "machine/call_record.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "machine/engine.h"

#include "support/number_text.h"
#include "support/result.h"

namespace gb::machine {
namespace {

std::string callText(const CallRecord& r) { return formatServiceCall({r.routine, r.args}); }

std::string doubleText(uint64_t bits) {
  char text[64];
  // %.17g gives enough digits to tell any two doubles apart, and the raw bits also separate NaNs
  // that print alike.
  std::snprintf(text, sizeof text, "%.17g (bits %016llx)", std::bit_cast<double>(bits),
                static_cast<unsigned long long>(bits));
  return text;
}

std::string outcomeText(const CallRecord& r) {
  // Only the first line of the report, so the message stays on one line.
  if (r.fault) return "fault: " + r.error.substr(0, r.error.find('\n'));
  return "returned";
}

}  // namespace

std::optional<std::string> firstDifference(const CallRecord& a, const CallRecord& b, const std::string& first,
                                           const std::string& second) {
  auto differ = [&](const std::string& what, const std::string& x, const std::string& y) {
    return what + " " + x + " on " + first + ", " + y + " on " + second;
  };
  if (a.routine != b.routine || a.address != b.address || a.args != b.args)
    return differ("call", callText(a), callText(b));
  // The error text is not compared, only whether a fault happened and its kind.
  if (a.fault.has_value() != b.fault.has_value() || (a.fault && *a.fault != *b.fault))
    return differ("outcome", outcomeText(a), outcomeText(b));
  const size_t common = std::min(a.services.size(), b.services.size());
  for (size_t i = 0; i < common; ++i)
    if (a.services[i] != b.services[i])
      return differ("service call " + std::to_string(i + 1), formatServiceCall(a.services[i]), formatServiceCall(b.services[i]));
  // When one list is a prefix of the other, the first extra call is shown against "no call": 3
  // calls against 2 gives service call 3.
  if (a.services.size() != b.services.size()) {
    auto nth = [&](const CallRecord& r) {
      return r.services.size() > common ? formatServiceCall(r.services[common]) : std::string("no call");
    };
    return differ("service call " + std::to_string(common + 1), nth(a), nth(b));
  }
  if (a.returned.has_value() != b.returned.has_value())
    return differ("return", a.returned ? "came back" : "did not come back",
                  b.returned ? "came back" : "did not come back");
  if (a.returned && *a.returned != *b.returned) {
    const ReturnedState &x = *a.returned, &y = *b.returned;
    const std::pair<const char*, std::pair<uint32_t, uint32_t>> preserved[] = {
        {"ebx", {x.ebx, y.ebx}}, {"esi", {x.esi, y.esi}}, {"edi", {x.edi, y.edi}}, {"ebp", {x.ebp, y.ebp}}};
    // Fields are checked in a fixed order; since the states differ, the MXCSR line is reached only
    // when every earlier field matched.
    for (const auto& [name, values] : preserved)
      if (values.first != values.second) return differ(std::string(name) + " after the return", hex(values.first), hex(values.second));
    if (x.stackRemoved != y.stackRemoved)
      return differ("bytes of arguments removed", std::to_string(x.stackRemoved), std::to_string(y.stackRemoved));
    if (x.directionFlag != y.directionFlag)
      return differ("direction flag after the return", x.directionFlag ? "set" : "clear", y.directionFlag ? "set" : "clear");
    if (x.x87Depth != y.x87Depth)
      return differ("x87 stack depth after the return", std::to_string(x.x87Depth), std::to_string(y.x87Depth));
    if (x.x87Control != y.x87Control)
      return differ("x87 control word after the return", hex(x.x87Control), hex(y.x87Control));
    return differ("MXCSR after the return", hex(x.mxcsrControl), hex(y.mxcsrControl));
  }
  if (a.fault) return std::nullopt;  // registers and addresses in fault reports may differ
  if (a.eax != b.eax) return differ("eax", hex(a.eax), hex(b.eax));
  // ST(0) is compared only when the routine returns a double.
  if (a.returnsDouble && a.st0Bits != b.st0Bits) return differ("st(0)", doubleText(a.st0Bits), doubleText(b.st0Bits));
  return std::nullopt;
}

std::optional<std::string> firstImageDifference(const Engine& a, const Engine& b, const std::string& first,
                                                const std::string& second) {
  auto differ = [&](const std::string& what, const std::string& x, const std::string& y) {
    return what + " " + x + " on " + first + ", " + y + " on " + second;
  };
  // Matching range lists let the loop below read both images at the same addresses.
  if (a.writableRanges() != b.writableRanges())
    return differ("writable ranges", std::to_string(a.writableRanges().size()),
                  std::to_string(b.writableRanges().size()));
  constexpr uint32_t kChunk = 4096;
  uint8_t x[kChunk], y[kChunk];
  for (const auto& [start, end] : a.writableRanges()) {
    // A range [0x3000, 0x5800) is read as chunks of 0x1000, 0x1000 and 0x800 bytes.
    for (uint32_t at = start; at < end; at += kChunk) {
      const uint32_t size = std::min(kChunk, end - at);
      const bool readA = bool(a.read(at, std::span<uint8_t>(x, size)));
      const bool readB = bool(b.read(at, std::span<uint8_t>(y, size)));
      if (!readA || !readB)
        return differ("image at " + a.describeAddress(at), readA ? "readable" : "unreadable",
                      readB ? "readable" : "unreadable");
      // memcmp skips equal chunks quickly; only a differing chunk is scanned byte by byte to name
      // the first differing address.
      if (std::memcmp(x, y, size) == 0) continue;
      for (uint32_t i = 0; i < size; ++i)
        if (x[i] != y[i]) return differ("byte at " + a.describeAddress(at + i) + ":", hex(x[i]), hex(y[i]));
    }
  }
  return std::nullopt;
}

}  // namespace gb::machine
