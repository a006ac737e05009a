// A symbol's name as people write it, from the name the linker wrote: the
// i386 '_' and the stdcall '@N' removed, a C++ name demangled without its
// parameter list, and control characters escaped (a line feed as \u000a), so
// that a name can neither act on a terminal nor break a line of output.
//
// Demangling is bounded. A mangled name refers back to its own earlier parts,
// and the demangler prints each part again wherever it is referred to, so
// each nesting level can double what is printed: a few hundred bytes can
// stand for gigabytes of text. A name is therefore demangled only when an
// upper bound of what it can print, worked out from the mangled text alone,
// is small, and only while the names of one table have not yet printed
// kDemangleBudget bytes in all; past either bound the name stays as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gb::pe {

// Longer mangled names are not demangled: the demangler's working space
// grows with the name, on the stack (libstdc++'s own refuses such names too).
inline constexpr size_t kMaxMangledNameBytes = 1024;
// A name whose demangled form could be longer than this stays mangled.
inline constexpr uint64_t kMaxDemangledNameBytes = 256 * 1024;
// What demangling one table's names may print in all.
inline constexpr size_t kDemangleBudget = 1024 * 1024;

// An upper bound of the bytes the demangler can print for `mangled`: every
// byte prints as at most a few dozen characters, except that each reference
// to an earlier part (a substitution S_ or S<n>_, a template parameter T_ or
// T<n>_, a constructor's or destructor's name) prints that part again, at
// most doubling the whole, and each pack expansion (Dp, sp) prints its
// pattern once for each element of the pack, at most once for each byte. The
// patterns are matched on the raw bytes, so a name may be overestimated (an
// identifier that holds "S0_") but never underestimated. Saturates at
// UINT64_MAX.
uint64_t demangledLengthBound(std::string_view mangled);

// Makes one table's names readable, one after another, demangling within
// kDemangleBudget.
class SymbolNamer {
 public:
  // `raw` as people write it (see the top of this file).
  std::string readable(std::string raw);

 private:
  size_t spent_ = 0;  // what demangling has read and printed so far
};

}  // namespace gb::pe
