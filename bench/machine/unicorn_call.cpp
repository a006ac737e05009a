// The emulator's part of a call: the entry state, the run to the sentinel,
// the trap stubs that run host services, the instruction budget, and how
// the run left (a return, a fault, or an emulator error).
#include <unicorn/unicorn.h>

#include <optional>
#include <string>

#include "machine/host_area.h"
#include "machine/unicorn_engine.h"

namespace gb::machine {
namespace {

// The x87 and SSE state Windows gives a thread; Unicorn starts without it.
constexpr uint16_t kWindowsFpuControl = 0x027F;
constexpr uint32_t kWindowsMxcsr = 0x1F80;

}  // namespace

Status UnicornEngine::installHooks() {
  uc_hook hook;
  uc_err err = uc_hook_add(
      uc_, &hook, UC_HOOK_CODE,
      reinterpret_cast<void*>(+[](uc_engine*, uint64_t address, uint32_t, void* self) {
        static_cast<UnicornEngine*>(self)->onStub(address);
      }),
      this, uint64_t(HostArea::stubs),
      uint64_t(HostArea::stubs) + HostArea::serviceSlots * HostArea::stubSize - 1);
  if (err != UC_ERR_OK) return Error{std::string("unicorn engine: cannot hook the stubs: ") + uc_strerror(err)};
  err = uc_hook_add(
      uc_, &hook, UC_HOOK_MEM_INVALID,
      reinterpret_cast<void*>(+[](uc_engine*, uc_mem_type type, uint64_t address, int size,
                                  int64_t, void* self) -> bool {
        static_cast<UnicornEngine*>(self)->onInvalidMemory(type, address, size);
        return false;
      }),
      this, 1, 0);
  if (err != UC_ERR_OK) return Error{std::string("unicorn engine: cannot hook faults: ") + uc_strerror(err)};
  // Processor exceptions the module's code raises: division errors,
  // undefined opcodes, general-protection faults (privileged instructions).
  err = uc_hook_add(
      uc_, &hook, UC_HOOK_INTR,
      reinterpret_cast<void*>(+[](uc_engine* uc, uint32_t number, void* self) {
        auto* engine = static_cast<UnicornEngine*>(self);
        if (!engine->stop_) {
          const Fault::Kind kind = number == 0                  ? Fault::DivisionError
                                   : number == 1 || number == 3 ? Fault::Trap
                                   : number == 6                ? Fault::InvalidInstruction
                                   : number == 12               ? Fault::StackFault
                                                                : Fault::PrivilegedInstruction;
          engine->stop_ = Fault{kind, engine->lastModuleInstruction_, 0, ""};
          // A single-step trap comes after its instruction: the report names
          // the next one, as the processor's does.
          if (number == 1) uc_reg_read(uc, UC_X86_REG_EIP, &engine->lastModuleInstruction_);
        }
        engine->exceptionRaised_ = true;
        uc_emu_stop(uc);
      }),
      this, 1, 0);
  if (err != UC_ERR_OK) return Error{std::string("unicorn engine: cannot hook exceptions: ") + uc_strerror(err)};
  // A call ends when it returns to the sentinel: this hook stops the machine
  // there, before its `hlt`. Unicorn drops the code it translated at a
  // call's end address after every call, and its translation buffer grows
  // by the new translation each time, so the end address given to it is one
  // no code runs at (the read-only service table).
  err = uc_hook_add(
      uc_, &hook, UC_HOOK_CODE,
      reinterpret_cast<void*>(+[](uc_engine* uc, uint64_t, uint32_t, void*) { uc_emu_stop(uc); }), this,
      uint64_t(HostArea::sentinel), uint64_t(HostArea::sentinel));
  if (err != UC_ERR_OK) return Error{std::string("unicorn engine: cannot hook the sentinel: ") + uc_strerror(err)};
  return Ok{};
}

void UnicornEngine::onModuleInstruction(uint64_t address) {
  lastModuleInstruction_ = uint32_t(address);
  if (++instructionsRun_ > instructionBudget() && !stop_) {
    stop_ = Fault{Fault::Budget, uint32_t(address), 0, ""};
    uc_emu_stop(uc_);
  }
}

void UnicornEngine::onStub(uint64_t address) {
  if (stop_) return;
  uint32_t offset = uint32_t(address - HostArea::stubs);
  if (offset % HostArea::stubSize != 0) return;  // inside a stub: its `ret`
  uint32_t esp = 0;
  uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
  if (std::optional<Fault> fault = runService(offset / HostArea::stubSize * 4, esp)) {
    stop_ = std::move(fault);
    uc_emu_stop(uc_);
    return;
  }
  uint32_t zero = 0;
  uc_reg_write(uc_, UC_X86_REG_EAX, &zero);
}

void UnicornEngine::onInvalidMemory(int type, uint64_t address, int) {
  if (stop_) return;
  Fault::Kind kind;
  switch (type) {
    case UC_MEM_READ_UNMAPPED: kind = Fault::UnmappedRead; break;
    case UC_MEM_WRITE_UNMAPPED: kind = Fault::UnmappedWrite; break;
    case UC_MEM_FETCH_UNMAPPED: kind = Fault::UnmappedFetch; break;
    case UC_MEM_WRITE_PROT: kind = Fault::ProtectedWrite; break;
    case UC_MEM_FETCH_PROT: kind = Fault::ProtectedFetch; break;
    default: kind = Fault::ProtectedRead; break;
  }
  stop_ = Fault{kind, uint32_t(address), 0, ""};
}

Status UnicornEngine::resetCpuState(uint32_t esp) {
  uint32_t entry = kEntryRegisterValue;
  uint16_t control = kWindowsFpuControl, tags = 0xFFFF, status = 0;
  uint32_t mxcsr = kWindowsMxcsr;
  int regs[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP};
  for (int reg : regs) uc_reg_write(uc_, reg, &entry);
  uint32_t flags = 0x202;  // IF set, as in user mode
  if (uc_reg_write(uc_, UC_X86_REG_ESP, &esp) || uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags) ||
      uc_reg_write(uc_, UC_X86_REG_FPCW, &control) || uc_reg_write(uc_, UC_X86_REG_FPTAG, &tags) ||
      uc_reg_write(uc_, UC_X86_REG_FPSW, &status) || uc_reg_write(uc_, UC_X86_REG_MXCSR, &mxcsr))
    return Error{"unicorn engine: cannot reset the CPU state"};
  return Ok{};
}

CallExit UnicornEngine::enter(uint32_t address, uint32_t esp) {
  if (exceptionRaised_) {
    // The emulator keeps the exception it stopped at as pending and would
    // turn the next one into a double fault: start again from the state
    // saved when it was opened.
    if (uc_context_restore(uc_, cleanState_) != UC_ERR_OK) return {Error{"unicorn engine: cannot reset the CPU"}};
    exceptionRaised_ = false;
  }
  if (Status s = resetCpuState(esp); !s) return {s.error()};

  stop_.reset();
  instructionsRun_ = 0;
  lastModuleInstruction_ = address;
  uc_err err = uc_emu_start(uc_, address, HostArea::serviceTable, 0, 0);

  CallExit exit;
  exit.instructions = instructionsRun_;
  uint32_t eip = 0;
  uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
  if (!stop_ && err != UC_ERR_OK) {
    if (err != UC_ERR_INSN_INVALID) {
      exit.how = CallExit::Unexplained{std::string(uc_strerror(err)) + " at " +
                                           describeAddress(lastModuleInstruction_) +
                                           disassembleAt(lastModuleInstruction_),
                                       registers()};
      return exit;
    }
    stop_ = Fault{Fault::InvalidInstruction, lastModuleInstruction_, 0, ""};
  }
  if (stop_) {
    exit.how = CallExit::Stopped{std::move(*stop_), lastModuleInstruction_, registers()};
  } else if (eip != HostArea::sentinel) {
    exit.how = CallExit::Stopped{Fault{Fault::NoReturn, eip, 0, ""}, eip, registers()};
  } else {
    ReturnState state;
    state.registers = registers();
    uint16_t status = 0;
    uc_reg_read(uc_, UC_X86_REG_FPSW, &status);
    state.x87Top = (status >> 11) & 7;
    uc_reg_read(uc_, UC_X86_REG_FPCW, &state.x87Control);
    uc_reg_read(uc_, UC_X86_REG_MXCSR, &state.mxcsr);
    if (state.x87Top == 7) uc_reg_read(uc_, UC_X86_REG_ST0, state.st0);
    // The last module instruction is the `ret` that came back.
    exit.how = CallExit::Returned{state, lastModuleInstruction_};
  }
  return exit;
}

Registers UnicornEngine::registers() const {
  Registers r;
  // One batch: every call's return reads them all.
  int ids[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX, UC_X86_REG_ESI,
               UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP, UC_X86_REG_EIP, UC_X86_REG_EFLAGS};
  void* values[] = {&r.eax, &r.ebx, &r.ecx, &r.edx, &r.esi, &r.edi, &r.ebp, &r.esp, &r.eip, &r.eflags};
  uc_reg_read_batch(uc_, ids, values, 10);
  return r;
}

}  // namespace gb::machine
