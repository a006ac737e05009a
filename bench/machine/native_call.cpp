// The native engine's part of a call: the switch into 32-bit code
// (native_switch.S) under the guards, host services reached from the
// module, and how the call left, with its faults in the emulator's terms.
#include <signal.h>

#include <cstring>

#include "machine/host_area.h"
#include "machine/instruction_decoder.h"
#include "machine/native_engine.h"
#include "machine/native_guard.h"

extern "C" {
int gb_native_enter(uint32_t entry, uint32_t esp);
void gb_native_reset_state();
extern uint32_t gb_native_regs[10];
extern uint32_t gb_native_x87_top;
extern uint32_t gb_native_x87_control;
extern uint32_t gb_native_mxcsr;
extern uint8_t gb_native_st0[16];
int gb_native_service(uint32_t frame);
}

namespace gb::machine {
namespace {

NativeEngine* gCalling = nullptr;  // the engine inside a call

// The 32-bit service path's frame, from its stack pointer at the far call.
namespace frame {
constexpr uint32_t edi = 8, esi = 12, ebp = 16, ebx = 24, edx = 28, ecx = 32, eax = 36, eflags = 40,
                   slot = 44, moduleEsp = 48;
}

}  // namespace
}  // namespace gb::machine

extern "C" int gb_native_service(uint32_t frame) {
  gb::machine::NativeEngine* engine = gb::machine::gCalling;
  try {
    return engine && engine->serveFromFrame(frame) ? 0 : 1;
  } catch (...) {
    return 1;  // never unwind through the mode switch
  }
}

namespace gb::machine {

bool NativeEngine::serveFromFrame(uint32_t at) {
  auto word = [&](uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(uintptr_t(at + offset)), 4);
    return value;
  };
  const uint32_t slot = word(frame::slot) & 0xFF;  // pushed sign-extended
  const uint32_t moduleEsp = at + frame::moduleEsp;
  try {
    serviceStop_ = runService(slot * 4, moduleEsp);
  } catch (...) {
    // Nothing may unwind through the mode switch: a service that threw failed.
    serviceStop_ = Fault{Fault::ServiceFailed, slot * 4, word(frame::moduleEsp), "failed"};
  }
  if (!serviceStop_) {
    const ServiceSlot* service = serviceAt(slot * 4);
    const uint32_t pop = service ? service->argCount * 4 : 0;
    std::memcpy(reinterpret_cast<void*>(uintptr_t(at + frame::slot)), &pop, 4);
    return true;
  }
  serviceRegisters_ = Registers{word(frame::eax), word(frame::ebx), word(frame::ecx), word(frame::edx),
                                word(frame::esi), word(frame::edi), word(frame::ebp), moduleEsp,
                                HostArea::stubs + slot * HostArea::stubSize, word(frame::eflags)};
  return false;
}

CallExit NativeEngine::enter(uint32_t address, uint32_t esp) {
  serviceStop_.reset();
  native::prepareThread();
  gCalling = this;
  int rc;
  native::beginCall(timeBudget());
  if (sigsetjmp(native::jumpBuffer(), 0) == 0) {
    rc = gb_native_enter(address, esp);
  } else {
    gb_native_reset_state();
    rc = 2;
  }
  native::endCall();
  gCalling = nullptr;

  if (rc == 2) return {stoppedBySignal()};
  if (rc == 1) return {stoppedByService()};
  const uint32_t* r = gb_native_regs;
  ReturnState state;
  state.registers = Registers{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9]};
  state.x87Top = gb_native_x87_top;
  state.x87Control = uint16_t(gb_native_x87_control);
  state.mxcsr = gb_native_mxcsr;
  if (state.x87Top == 7) std::memcpy(state.st0, gb_native_st0, sizeof state.st0);
  // The module's `ret` is not known here.
  return {CallExit::Returned{state, std::nullopt}};
}

CallExit::Stopped NativeEngine::stoppedByService() const {
  // Only a service path that found no engine stops a call without a fault.
  const Fault fault = serviceStop_.value_or(Fault{Fault::ServiceFailed, 0, 0, "failed"});
  const uint32_t where = fault.kind == Fault::UnusedService ? callBefore(fault.caller) : fault.caller;
  return CallExit::Stopped{fault, where, serviceRegisters_};
}

CallExit::Stopped NativeEngine::stoppedBySignal() const {
  const native::SignalReport& s = native::lastSignal();
  const uint32_t address = uint32_t(s.address);
  Fault::Kind kind = Fault::ProtectedRead;
  if (s.budget) {
    kind = Fault::Budget;
  } else if (s.signal == SIGILL) {
    kind = s.code == ILL_PRVOPC ? Fault::PrivilegedInstruction : Fault::InvalidInstruction;
  } else if (s.signal == SIGFPE) {
    kind = Fault::DivisionError;
  } else if (s.signal == SIGTRAP) {
    kind = Fault::Trap;
  } else if (s.signal == SIGSEGV && s.trapNumber == 14) {
    // The page fault's error code: bit 1 a write, bit 4 an instruction fetch.
    const bool write = s.errorCode & 2, fetch = s.errorCode & 16;
    const bool unmapped = s.code == SEGV_MAPERR;
    kind = fetch ? (unmapped ? Fault::UnmappedFetch : Fault::ProtectedFetch)
                 : write ? (unmapped ? Fault::UnmappedWrite : Fault::ProtectedWrite)
                         : (unmapped ? Fault::UnmappedRead : Fault::ProtectedRead);
  } else if (s.signal == SIGSEGV && s.trapNumber == 12) {
    kind = Fault::StackFault;
  } else if (s.signal == SIGSEGV) {
    kind = Fault::PrivilegedInstruction;  // a general-protection fault
  }
  // A breakpoint stops after its one-byte int3; the report names the int3.
  const uint32_t at = kind == Fault::Trap && s.trapNumber == 3 ? s.registers.eip - 1 : s.registers.eip;
  return CallExit::Stopped{Fault{kind, address, 0, ""}, at, s.registers};
}

uint32_t NativeEngine::callBefore(uint32_t caller) const {
  for (uint32_t length = 2; length <= 7; ++length) {
    Result<std::vector<uint8_t>> bytes = readBytes(caller - length, length);
    if (!bytes) continue;
    std::optional<DecodedInstruction> insn = decodeInstruction(*bytes, caller - length);
    if (insn && insn->size == length && insn->mnemonic == "call") return caller - length;
  }
  return caller;
}

}  // namespace gb::machine
