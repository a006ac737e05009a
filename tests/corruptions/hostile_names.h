// Mangled names that demangle into enormous text: the symbol reader's tests,
// its benchmark and its fuzzer's starting corpus use them.
#pragma once

#include <string>

namespace corruption {

// A substitution reference to candidate `index`: S_, S0_, ..., S9_, SA_, ...
inline std::string substitution(int index) {
  if (index == 0) return "S_";
  std::string digits;
  for (int n = index - 1;; n /= 36) {
    digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36]);
    if (n < 36) break;
  }
  return "S" + digits + "_";
}

// void f<A<A<...A<X, X>..., ...>, A<...> > >(): each level is a template A
// of the level inside it, twice, the second time by reference, so the name
// grows by 8 bytes a level and its demangled form doubles. 20 levels are
// 169 bytes that print as 6.8 million characters.
inline std::string nestedTemplateName(int levels) {
  // Substitution candidates in order: f, A, X, A<X, X>, then each level.
  std::string inner = "S0_I1X" + substitution(2) + "E";
  for (int level = 2; level <= levels; ++level) inner = "S0_I" + inner + substitution(level + 1) + "E";
  inner.replace(0, 3, "1A");  // the outermost names A; the others refer to it
  return "_Z1fI" + inner + "Evv";
}

}  // namespace corruption
