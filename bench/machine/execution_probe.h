// What a debugger or a coverage counter sees of the module's code as it
// runs, on an engine that offers Probing (the emulator): each module
// instruction before it runs, each store module code makes into its image
// before it lands, and the fault that stops a call. A probe is attached
// once, before the first call; an engine with none attached pays nothing.
#pragma once

#include <cstdint>

#include "machine/fault.h"

namespace gb::machine {

class ExecutionProbe {
 public:
  enum class Verdict { Run, Halt };
  virtual ~ExecutionProbe() = default;

  // Before the module instruction at `address` runs. Halt ends the call
  // with Fault::Halted at that instruction.
  virtual Verdict beforeInstruction(uint32_t address) = 0;
  // Whether the probe wants beforeStore (stores slow down while it does).
  virtual bool watchesStores() const { return false; }
  // Before module code stores `size` bytes at `address` in its image.
  virtual void beforeStore(uint32_t /*address*/, uint32_t /*size*/) {}
  // A fault stopped the call at module instruction `at`; the machine is
  // still as the fault left it.
  virtual void faulted(const Fault& /*fault*/, uint32_t /*at*/) {}
};

// The registers as gdb's i386 description numbers them: 0-15 eax, ecx, edx,
// ebx, esp, ebp, esi, edi, eip, eflags, cs, ss, ds, es, fs, gs (4 bytes
// each); 16-23 st0-st7 (10 bytes each, from the x87 stack's top); 24-31
// fctrl, fstat, ftag, fiseg, fioff, foseg, fooff, fop (4 bytes each).
inline constexpr unsigned kDebugRegisterCount = 32;
inline constexpr unsigned kDebugEip = 8;
inline constexpr unsigned debugRegisterSize(unsigned number) { return number >= 16 && number < 24 ? 10 : 4; }

}  // namespace gb::machine
