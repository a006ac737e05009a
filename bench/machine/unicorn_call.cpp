// Calls into the module: stdcall frames, the trap stubs that run host
// services, the instruction budget and fault reports.
#include <unicorn/unicorn.h>

#include <cstring>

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
        if (!engine->fault_) {
          const Fault::Kind kind = number == 0                  ? Fault::DivisionError
                                   : number == 1 || number == 3 ? Fault::Trap
                                   : number == 6                ? Fault::InvalidInstruction
                                   : number == 12               ? Fault::StackFault
                                                                : Fault::PrivilegedInstruction;
          engine->fault_ = Fault{kind, engine->lastModuleInstruction_, 0, ""};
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
  if (++instructions_ > instructionBudget_ && !fault_) {
    fault_ = Fault{Fault::Budget, uint32_t(address), 0, ""};
    uc_emu_stop(uc_);
  }
}

void UnicornEngine::onStub(uint64_t address) {
  if (fault_) return;
  uint32_t offset = uint32_t(address - HostArea::stubs);
  if (offset % HostArea::stubSize != 0) return;  // inside a stub: its `ret`
  uint32_t esp = 0;
  uc_reg_read(uc_, UC_X86_REG_ESP, &esp);
  if (!runService(offset / HostArea::stubSize * 4, esp)) {
    uc_emu_stop(uc_);
    return;
  }
  uint32_t zero = 0;
  uc_reg_write(uc_, UC_X86_REG_EAX, &zero);
}

void UnicornEngine::onInvalidMemory(int type, uint64_t address, int) {
  if (fault_) return;
  Fault::Kind kind;
  switch (type) {
    case UC_MEM_READ_UNMAPPED: kind = Fault::UnmappedRead; break;
    case UC_MEM_WRITE_UNMAPPED: kind = Fault::UnmappedWrite; break;
    case UC_MEM_FETCH_UNMAPPED: kind = Fault::UnmappedFetch; break;
    case UC_MEM_WRITE_PROT: kind = Fault::ProtectedWrite; break;
    case UC_MEM_FETCH_PROT: kind = Fault::ProtectedFetch; break;
    default: kind = Fault::ProtectedRead; break;
  }
  fault_ = Fault{kind, uint32_t(address), 0, ""};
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

Result<CallOutcome> UnicornEngine::runCall(const std::string& routine, uint32_t address,
                                  std::span<const uint32_t> args, Returns returns) {
  if (inCall_) return Error{routine + ": the machine is already inside a call"};
  // Frame: arguments right to left, then the sentinel as return address.
  uint32_t esp = HostArea::stackTop - 16;
  const uint32_t stackAtEntry = esp - 4 * uint32_t(args.size()) - 4;
  std::vector<uint32_t> frame;
  frame.push_back(HostArea::sentinel);
  frame.insert(frame.end(), args.begin(), args.end());
  std::vector<uint8_t> bytes(frame.size() * 4);
  std::memcpy(bytes.data(), frame.data(), bytes.size());
  if (Status s = writeBytes(stackAtEntry, bytes); !s) return s.error();
  if (exceptionRaised_) {
    // The emulator keeps the exception it stopped at as pending and would
    // turn the next one into a double fault: start again from the state
    // saved when it was opened.
    if (uc_context_restore(uc_, cleanState_) != UC_ERR_OK) return Error{"unicorn engine: cannot reset the CPU"};
    exceptionRaised_ = false;
  }
  if (Status s = resetCpuState(stackAtEntry); !s) return s.error();

  fault_.reset();
  instructions_ = 0;
  lastModuleInstruction_ = address;
  inCall_ = true;
  uc_err err = uc_emu_start(uc_, address, HostArea::serviceTable, 0, 0);
  inCall_ = false;

  uint32_t eip = 0;
  uc_reg_read(uc_, UC_X86_REG_EIP, &eip);
  if (!fault_ && err != UC_ERR_OK) {
    if (err != UC_ERR_INSN_INVALID)
      return withRegisters(routine + ": " + uc_strerror(err) + " at " + describeAddress(lastModuleInstruction_) +
                               disassembleAt(lastModuleInstruction_),
                           registers());
    fault_ = Fault{Fault::InvalidInstruction, lastModuleInstruction_, 0, ""};
  }
  if (fault_) return describeFault(routine, lastModuleInstruction_, registers());
  if (eip != HostArea::sentinel) {
    fault_ = Fault{Fault::NoReturn, eip, 0, ""};
    return withRegisters(routine + ": stopped at " + describeAddress(eip) + " without returning", registers());
  }
  ReturnState state;
  state.registers = registers();
  uint16_t status = 0;
  uc_reg_read(uc_, UC_X86_REG_FPSW, &status);
  state.x87Top = (status >> 11) & 7;
  uc_reg_read(uc_, UC_X86_REG_FPCW, &state.x87Control);
  uc_reg_read(uc_, UC_X86_REG_MXCSR, &state.mxcsr);
  if (returns == Returns::Double && state.x87Top == 7) uc_reg_read(uc_, UC_X86_REG_ST0, state.st0);
  // The last module instruction is the `ret` that came back.
  Result<CallOutcome> outcome =
      checkReturn(routine, state, stackAtEntry, args.size(), returns, lastModuleInstruction_);
  if (outcome) outcome->instructions = instructions_;
  return outcome;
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
