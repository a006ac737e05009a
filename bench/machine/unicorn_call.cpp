// The emulator's part of a call: the entry state, the run to the sentinel,
// the trap stubs that run host services, the instruction budget, and how
// the run left (a return, a fault, or an emulator error).
#include <unicorn/unicorn.h>

#include <iterator>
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
  // The host's code: the stubs and the sentinel (hookCode, over the image
  // too once a module is mapped).
  if (Status s = hookCode(HostArea::stubs, HostArea::sentinel); !s) return s;
  uc_hook hook;
  uc_err err = uc_hook_add(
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
  return Ok{};
}

Status UnicornEngine::hookCode(uint32_t first, uint32_t last) {
  if (codeHook_ && uc_hook_del(uc_, codeHook_) != UC_ERR_OK)
    return Error{"unicorn engine: cannot replace the code hook"};
  codeHook_ = 0;
  uc_hook hook = 0;
  uc_err err = uc_hook_add(
      uc_, &hook, UC_HOOK_CODE,
      reinterpret_cast<void*>(+[](uc_engine*, uint64_t address, uint32_t, void* self) {
        static_cast<UnicornEngine*>(self)->onCode(uint32_t(address));
      }),
      this, uint64_t(first), uint64_t(last));
  if (err != UC_ERR_OK) return Error{std::string("unicorn engine: cannot hook the code: ") + uc_strerror(err)};
  codeHook_ = hook;
  return Ok{};
}

void UnicornEngine::onCode(uint32_t address) {
  if (address - moduleBase() < moduleSize()) {
    onModuleInstruction(address);
  } else if (address == HostArea::sentinel) {
    // A call ends when it returns to the sentinel: the machine stops there,
    // before its `hlt`. The emulator is given no end address of its own
    // (unicorn_engine.cpp): it would drop what it translated there at every
    // start of a run, and its translation buffer would grow by the new
    // translation each time.
    uc_emu_stop(uc_);
  } else if (address >= HostArea::stubs && address < HostArea::stubs + HostArea::serviceSlots * HostArea::stubSize) {
    onStub(address);
  }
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
  uint32_t flags = 0x202;  // IF set, as in user mode
  uint16_t control = kWindowsFpuControl, tags = 0xFFFF, status = 0;
  uint32_t mxcsr = kWindowsMxcsr;
  // One batch. A register the last call left as a call starts (as its end
  // read it) is not written again: most keep EBX, ESI, EDI and EBP, and the
  // x87 and SSE words, whose writes cost the emulator most.
  int ids[13];
  void* values[13];
  int count = 0;
  auto set = [&](int id, void* value, bool already) {
    if (already) return;
    ids[count] = id;
    values[count++] = value;
  };
  const KnownState* k = known_ ? &*known_ : nullptr;
  set(UC_X86_REG_EAX, &entry, k && k->registers.eax == entry);
  set(UC_X86_REG_EBX, &entry, k && k->registers.ebx == entry);
  set(UC_X86_REG_ECX, &entry, k && k->registers.ecx == entry);
  set(UC_X86_REG_EDX, &entry, k && k->registers.edx == entry);
  set(UC_X86_REG_ESI, &entry, k && k->registers.esi == entry);
  set(UC_X86_REG_EDI, &entry, k && k->registers.edi == entry);
  set(UC_X86_REG_EBP, &entry, k && k->registers.ebp == entry);
  set(UC_X86_REG_ESP, &esp, false);
  set(UC_X86_REG_EFLAGS, &flags, k && k->registers.eflags == flags);
  set(UC_X86_REG_FPCW, &control, k && k->control == control);
  set(UC_X86_REG_FPTAG, &tags, k && k->tags == tags);
  set(UC_X86_REG_FPSW, &status, k && k->status == status);
  set(UC_X86_REG_MXCSR, &mxcsr, k && k->mxcsr == mxcsr);
  if (uc_reg_write_batch(uc_, ids, values, count) != UC_ERR_OK) {
    known_.reset();
    return Error{"unicorn engine: cannot reset the CPU state"};
  }
  return Ok{};
}

CallExit UnicornEngine::enter(uint32_t address, uint32_t esp) {
  if (exceptionRaised_) {
    // The emulator keeps the exception it stopped at as pending and would
    // turn the next one into a double fault: start again from the state
    // saved when it was opened.
    if (uc_context_restore(uc_, cleanState_) != UC_ERR_OK) return {Error{"unicorn engine: cannot reset the CPU"}};
    exceptionRaised_ = false;
    known_.reset();
  }
  if (Status s = resetCpuState(esp); !s) return {s.error()};

  stop_.reset();
  instructionsRun_ = 0;
  lastModuleInstruction_ = address;
  // The end address is ignored (no exits are set); it names one no code runs at.
  uc_err err = uc_emu_start(uc_, address, HostArea::serviceTable, 0, 0);

  CallExit exit;
  exit.instructions = instructionsRun_;
  // What a return is checked by, in one batch: the registers, then the x87
  // status, control and tag words and MXCSR.
  Registers r;
  uint16_t status = 0, control = 0, tags = 0;
  uint32_t mxcsr = 0;
  int ids[] = {UC_X86_REG_EAX,  UC_X86_REG_EBX,  UC_X86_REG_ECX,   UC_X86_REG_EDX,   UC_X86_REG_ESI,
               UC_X86_REG_EDI,  UC_X86_REG_EBP,  UC_X86_REG_ESP,   UC_X86_REG_EIP,   UC_X86_REG_EFLAGS,
               UC_X86_REG_FPSW, UC_X86_REG_FPCW, UC_X86_REG_FPTAG, UC_X86_REG_MXCSR};
  void* values[] = {&r.eax, &r.ebx, &r.ecx,    &r.edx,  &r.esi,    &r.edi, &r.ebp,
                    &r.esp, &r.eip, &r.eflags, &status, &control, &tags,  &mxcsr};
  static_assert(std::size(ids) == std::size(values));
  if (uc_reg_read_batch(uc_, ids, values, int(std::size(ids))) == UC_ERR_OK)
    known_ = KnownState{r, status, control, tags, mxcsr};
  else
    known_.reset();
  const uint32_t eip = r.eip;
  if (!stop_ && err != UC_ERR_OK) {
    if (err != UC_ERR_INSN_INVALID) {
      exit.how = CallExit::Unexplained{std::string(uc_strerror(err)) + " at " +
                                           describeAddress(lastModuleInstruction_) +
                                           disassembleAt(lastModuleInstruction_),
                                       r};
      return exit;
    }
    stop_ = Fault{Fault::InvalidInstruction, lastModuleInstruction_, 0, ""};
  }
  if (stop_) {
    exit.how = CallExit::Stopped{std::move(*stop_), lastModuleInstruction_, r};
  } else if (eip != HostArea::sentinel) {
    exit.how = CallExit::Stopped{Fault{Fault::NoReturn, eip, 0, ""}, eip, r};
  } else {
    ReturnState state;
    state.registers = r;
    state.x87Top = (status >> 11) & 7;
    state.x87Control = control;
    state.mxcsr = mxcsr;
    if (state.x87Top == 7) uc_reg_read(uc_, UC_X86_REG_ST0, state.st0);
    // The last module instruction is the `ret` that came back.
    exit.how = CallExit::Returned{state, lastModuleInstruction_};
  }
  return exit;
}

}  // namespace gb::machine
