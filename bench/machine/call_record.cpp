#include "machine/call_record.h"

#include <bit>
#include <cstdio>

#include "support/result.h"

namespace gb::machine {
namespace {

std::string words(const std::vector<uint32_t>& values) {
  std::string text = "(";
  for (size_t i = 0; i < values.size(); ++i) text += (i ? ", " : "") + hex(values[i]);
  return text + ")";
}

std::string service(const RecordedService& s) { return s.name + words(s.args); }

std::string doubleText(uint64_t bits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g (bits %016llx)", std::bit_cast<double>(bits),
                static_cast<unsigned long long>(bits));
  return text;
}

std::string outcomeText(const CallRecord& r) {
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
    return differ("call", a.routine + words(a.args), b.routine + words(b.args));
  if (a.fault.has_value() != b.fault.has_value() || (a.fault && *a.fault != *b.fault))
    return differ("outcome", outcomeText(a), outcomeText(b));
  const size_t common = std::min(a.services.size(), b.services.size());
  for (size_t i = 0; i < common; ++i)
    if (a.services[i] != b.services[i])
      return differ("service call " + std::to_string(i + 1), service(a.services[i]), service(b.services[i]));
  if (a.services.size() != b.services.size()) {
    auto nth = [&](const CallRecord& r) {
      return r.services.size() > common ? service(r.services[common]) : std::string("no call");
    };
    return differ("service call " + std::to_string(common + 1), nth(a), nth(b));
  }
  if (a.fault) return std::nullopt;  // registers and addresses in fault reports may differ
  if (a.eax != b.eax) return differ("eax", hex(a.eax), hex(b.eax));
  if (a.returnsDouble && a.st0Bits != b.st0Bits) return differ("st(0)", doubleText(a.st0Bits), doubleText(b.st0Bits));
  if (a.writable.size() != b.writable.size()) return differ("writable ranges", std::to_string(a.writable.size()),
                                                            std::to_string(b.writable.size()));
  for (size_t r = 0; r < a.writable.size(); ++r) {
    const auto& x = a.writable[r];
    const auto& y = b.writable[r];
    if (x.address != y.address || x.bytes.size() != y.bytes.size())
      return differ("writable range", hex(x.address), hex(y.address));
    for (size_t i = 0; i < x.bytes.size(); ++i)
      if (x.bytes[i] != y.bytes[i])
        return differ("byte at " + hex(x.address + i), hex(x.bytes[i]), hex(y.bytes[i]));
  }
  return std::nullopt;
}

}  // namespace gb::machine
