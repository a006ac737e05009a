// The bench's own processor state, read where the test runs: what a call
// into a module must leave as it found it, whatever the module set.
#pragma once

#include <cstdint>

namespace test {

inline uint64_t hostFlags() {
  uint64_t flags;
  asm volatile("pushfq\n\tpop %0" : "=r"(flags));
  return flags;
}

inline uint16_t hostFpuControl() {
  uint16_t control;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

inline uint32_t hostMxcsr() {
  uint32_t mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  return mxcsr;
}

// Flags a module can set that would change the bench's own code: the trap
// flag (a trap after every instruction), the direction flag (string copies
// run backwards) and the alignment check (unaligned loads fault).
inline constexpr uint64_t kLeakableFlags = 0x100 | 0x400 | 0x40000;

}  // namespace test
