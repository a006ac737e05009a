#include "pe/symbol_names.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "support/terminal_text.h"

namespace gb::pe {

namespace {

// The most one byte of a mangled name prints as, with the separator after it:
// "Ss" before a constructor prints the 70 characters of
// "std::basic_string<char, std::char_traits<char>, std::allocator<char> >".
constexpr uint64_t kMostPrintedPerByte = 48;

uint64_t saturatingProduct(uint64_t a, uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSequenceCharacter(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z'); }

// "S_", "S0_", "SA_", "T_", "T1_", "TL0__": a part named before, printed again.
bool isReference(std::string_view text, size_t at) {
  if (text[at] != 'S' && text[at] != 'T') return false;
  size_t i = at + 1;
  while (i < text.size() && isSequenceCharacter(text[i])) ++i;
  return i < text.size() && text[i] == '_';
}

std::optional<std::string> demangled(const std::string& mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                              std::free);
  if (status != 0 || !text) return std::nullopt;
  return std::string(text.get());
}

// The parameter list adds nothing to a routine's name in an address.
std::string withoutParameters(std::string name) {
  if (name.empty() || name.back() != ')') return name;
  int depth = 0;
  for (size_t i = name.size(); i-- > 0;) {
    depth += name[i] == ')' ? 1 : name[i] == '(' ? -1 : 0;
    if (depth == 0) {
      name.erase(i);
      break;
    }
  }
  return name;
}

}  // namespace

uint64_t demangledLengthBound(std::string_view mangled) {
  const uint64_t length = mangled.size();
  uint64_t bound = saturatingProduct(length, kMostPrintedPerByte);
  for (size_t i = 0; i < mangled.size(); ++i) {
    const char next = i + 1 < mangled.size() ? mangled[i + 1] : '\0';
    const bool structor = (mangled[i] == 'C' && ((next >= '1' && next <= '5') || next == 'I')) ||
                          (mangled[i] == 'D' && next >= '0' && next <= '5');
    if (isReference(mangled, i) || structor) bound = saturatingProduct(bound, 2);
    if ((mangled[i] == 'D' || mangled[i] == 's') && next == 'p') bound = saturatingProduct(bound, length);
  }
  return bound;
}

std::string SymbolNamer::readable(std::string raw) {
  // "__ZN7quandel11LeverStepUpEjj@8" -> "quandel::LeverStepUp", "_Linkage" -> "Linkage".
  if (!raw.empty() && raw[0] == '_') raw.erase(0, 1);
  if (size_t at = raw.rfind('@'); at != std::string::npos && at > 0 && at + 1 < raw.size() &&
                                  raw.find_first_not_of("0123456789", at + 1) == std::string::npos)
    raw.erase(at);
  if (raw.rfind("_Z", 0) == 0 && raw.size() <= kMaxMangledNameBytes && spent_ < kDemangleBudget &&
      demangledLengthBound(raw) <= kMaxDemangledNameBytes)
    if (std::optional<std::string> name = demangled(raw)) {
      spent_ += raw.size() + name->size();
      return visibleText(withoutParameters(std::move(*name)));
    }
  return visibleText(raw);
}

}  // namespace gb::pe
