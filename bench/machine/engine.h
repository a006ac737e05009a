// What runs one gauge module's 32-bit code for the host: the module's image
// mapped at a chosen base with its sections' protections, a host area with
// the service table, service stubs, a heap and a stack (machine/host_area.h),
// and stdcall calls into the module under a budget. Faults become errors
// naming the routine, the fault, the address as module+offset, the
// instruction and the registers.
//
// Two engines implement it: the Unicorn emulator (the sandbox and the
// default) and the processor itself in compatibility mode (for trusted
// modules). Both place the image and the host area at the same addresses, so
// the module's bytes can be compared directly. What only one engine offers
// (instruction counts, write watching) is asked for through `offers`.
//
// The base builds every call (the re-entry guard, the stdcall frame), keeps
// its fault, and turns how it ended into the outcome or the report; an
// engine only enters the code and says how it left (machine/call_exit.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/call_exit.h"
#include "machine/call_record.h"
#include "machine/execution_probe.h"
#include "machine/fault.h"
#include "machine/host_heap.h"
#include "pe/pe_file.h"
#include "pe/symbols.h"
#include "support/result.h"

namespace gb::machine {

enum class EngineKind { Unicorn, Native };

// "unicorn" or "native", as the command line names them.
const char* engineName(EngineKind kind);
std::optional<EngineKind> parseEngineKind(std::string_view text);

enum class Returns { Int32, Double };

struct CallOutcome {
  uint32_t eax = 0;
  double st0 = 0.0;           // only for Returns::Double
  uint64_t instructions = 0;  // executed in the module's image, where counted
};

// A store that module code made into the module's own image during a call.
struct ImageWrite {
  uint32_t address = 0;
  uint32_t size = 0;    // bytes: 1, 2, 4 or 8
  uint64_t value = 0;   // the stored bytes, little-endian
  uint32_t writer = 0;  // address of the storing instruction
  bool operator==(const ImageWrite&) const = default;
};

// What an engine offers beyond running calls.
enum class Capability {
  InstructionCounts,  // CallOutcome::instructions and an instruction budget
  WriteWatching,      // watchImageWrites
  Probing,            // attachProbe and the debug registers (a gdb stub, coverage)
};

// Whether engines of `kind` offer `capability`: the one answer, asked
// before an engine is built as well as of one.
bool engineOffers(EngineKind kind, Capability capability);

class Engine;

// A host service: reads its arguments (already taken off the module's
// stack), does its work, and may fail; a failure stops the call.
using Service = std::function<Status(Engine&, std::span<const uint32_t> args)>;

// An 80-bit x87 value as a double, rounded to nearest.
double extendedToDouble(const uint8_t (&bytes)[10]);

class Engine {
 public:
  virtual ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  virtual EngineKind kind() const = 0;
  bool offers(Capability capability) const { return engineOffers(kind(), capability); }

  // Lays out `file`, relocates it for `base` (4 KiB aligned) and maps each
  // section with its protections. One module per engine.
  virtual Status mapModule(const pe::PeFile& file, uint32_t base, std::string name) = 0;
  uint32_t moduleBase() const { return moduleBase_; }
  uint32_t moduleSize() const { return moduleSize_; }
  const std::string& moduleName() const { return moduleName_; }  // its file name, control characters escaped
  // Writes the module's image over itself as `file` lays it out at the
  // module's base: every store module code made since is gone, as in a
  // fresh load. `file` is the one mapModule mapped.
  Status reloadImage(const pe::PeFile& file);
  // The image's writable sections, [start, end) each, ascending.
  const std::vector<std::pair<uint32_t, uint32_t>>& writableRanges() const { return writableRanges_; }

  // Installs a service in the slot at byte offset `slotOffset` of the table.
  // Its stub removes `argCount` arguments. Slots left empty fault when called.
  void defineService(uint32_t slotOffset, std::string name, unsigned argCount, Service service);
  uint32_t serviceTableAddress() const;

  // Host heap for records the host builds in the module's memory; a block
  // handed out again is zeroed.
  Result<uint32_t> allocate(uint32_t size);
  Status release(uint32_t address);

  // The host's own access to the module's memory; it ignores protections
  // but refuses unmapped addresses.
  virtual Status read(uint32_t address, std::span<uint8_t> out) const = 0;
  virtual Status write(uint32_t address, std::span<const uint8_t> bytes) = 0;
  // Typed access in pairs: what the host writes as a double it can read
  // back as one.
  Result<uint32_t> readU32(uint32_t address) const;
  Result<double> readF64(uint32_t address) const;
  Result<std::vector<uint8_t>> readBytes(uint32_t address, uint32_t size) const;
  Status writeU32(uint32_t address, uint32_t value);
  Status writeF64(uint32_t address, double value);
  Status writeBytes(uint32_t address, std::span<const uint8_t> bytes) { return write(address, bytes); }

  // Calls the stdcall routine at `address`, named `routine` in errors, with
  // at most kMaxCallArguments arguments (the host's routines take three).
  static constexpr size_t kMaxCallArguments = 16;
  Result<CallOutcome> call(const std::string& routine, uint32_t address, std::span<const uint32_t> args,
                           Returns returns = Returns::Int32);
  // While set, every call ends by handing its record to `recorder`.
  void setCallRecorder(std::function<void(CallRecord)> recorder) { recorder_ = std::move(recorder); }
  // What stopped the last call, if it did not return: the fault's kind as
  // a value, for callers that tell faults apart without reading reports.
  const std::optional<Fault>& lastFault() const { return fault_; }

  // Budgets: an engine that counts instructions stops a call after that
  // many of the module's instructions; one that does not stops it after the
  // time. Each engine keeps the budget it can enforce.
  void setInstructionBudget(uint64_t budget) { instructionBudget_ = budget; }
  void setTimeBudget(std::chrono::microseconds budget) { timeBudget_ = budget; }
  // Instructions of the last call in the module's image (InstructionCounts).
  uint64_t lastInstructionCount() const { return instructions_; }

  // "LeverStepUp+0x4" inside the module when its symbols are known (with
  // " [lever/detent_handlers.cpp:18]" after an instruction a line covers),
  // "quandel.gau+0x1040" when not, "host+0x2000" in the host area, plain hex
  // elsewhere.
  std::string describeAddress(uint32_t address) const;
  // The module's symbols, read from an unstripped image of the same link.
  void setSymbols(pe::SymbolTable symbols) { symbols_ = std::move(symbols); }
  const pe::SymbolTable& symbols() const { return symbols_; }

  // Write watching (WriteWatching): while on, every store module code makes
  // into its own image is recorded (the host's own writes are not). At most
  // kMaxImageWrites records are kept; the rest are only counted. Engines
  // without it refuse to switch it on.
  static constexpr size_t kMaxImageWrites = 1 << 20;
  Status watchImageWrites(bool on);
  bool watchingImageWrites() const { return watchingWrites_; }
  const std::vector<ImageWrite>& imageWrites() const { return imageWrites_; }
  uint64_t droppedImageWrites() const { return droppedImageWrites_; }
  // Drops the records kept so far, so that a caller watching in phases (a
  // click at a time) sees each phase's stores alone.
  void clearImageWrites();

  // Probing: `probe` sees the module's code run from the next call on (see
  // machine/execution_probe.h); it must outlive the engine's calls. Engines
  // without it refuse.
  Status attachProbe(ExecutionProbe& probe);
  // The registers by gdb's i386 numbers (execution_probe.h), read and
  // written between calls or while a probe holds a call stopped.
  virtual Status readDebugRegister(unsigned number, std::span<uint8_t> out) const;
  virtual Status writeDebugRegister(unsigned number, std::span<const uint8_t> value);

 protected:
  Engine();
  struct ServiceSlot {
    bool defined = false;
    std::string name;
    unsigned argCount = 0;
    Service service;
  };

  // The engine's part of a call: runs module code from `address` with ESP
  // at `esp`, where the base has put the sentinel as return address and the
  // arguments above it, from the state every call starts in (each general
  // register but ESP holding kEntryRegisterValue, Windows' x87 and SSE
  // control state, an empty x87 stack), and says how the run left.
  virtual CallExit enter(uint32_t address, uint32_t esp) = 0;
  // Writes the stub that slot `slotOffset` points at once a service is
  // defined there.
  virtual void installStub(uint32_t slotOffset, unsigned argCount) = 0;
  // Switches the watch over module code's stores into its image on or off;
  // asked only of engines that offer WriteWatching, with a module mapped,
  // outside calls. On failure the watch stays as it was.
  virtual Status switchWriteWatching(bool on);
  // Adds `probe`'s hooks; asked only of engines that offer Probing, with a
  // module mapped, outside calls.
  virtual Status addProbe(ExecutionProbe& probe);
  const ServiceSlot* serviceAt(uint32_t slotOffset) const;
  // Runs the service of `slotOffset` with the arguments above `esp` (which
  // holds the return address into the module): nullopt once it ran, or the
  // fault that stops the call.
  std::optional<Fault> runService(uint32_t slotOffset, uint32_t esp);
  void recordModule(uint32_t base, uint32_t size, std::string name, const pe::PeFile& file);
  // A store module code made into its image while the watch is on.
  void noteImageWrite(const ImageWrite& write);

  uint64_t instructionBudget() const { return instructionBudget_; }
  std::chrono::microseconds timeBudget() const { return timeBudget_; }
  // " (mov eax, dword ptr [ecx])": the instruction at `address`, or "".
  std::string disassembleAt(uint32_t address) const;

 private:
  // The call itself, below its recording: the frame, the engine's run, and
  // its outcome or report.
  Result<CallOutcome> runCall(const std::string& routine, uint32_t address, std::span<const uint32_t> args,
                              Returns returns);
  // The report of `fault` for `routine`, stopped at module instruction `at`.
  Error describeFault(const std::string& routine, const Fault& fault, uint32_t at,
                      const Registers& registers) const;
  std::string budgetText() const;
  // The fault's first line with the registers as a second line.
  static Error withRegisters(std::string firstLine, const Registers& registers);
  // The outcome of a routine that came back to the sentinel, or the report
  // of the convention it broke: the stack, a preserved register, or the x87
  // stack of a double result. A stack imbalance names `returnedFrom`, the
  // module's `ret`, where the engine knows it.
  Result<CallOutcome> checkReturn(const std::string& routine, const ReturnState& state, uint32_t stackAtEntry,
                                  size_t argCount, Returns returns, std::optional<uint32_t> returnedFrom);

  std::optional<Fault> fault_;  // of the last call
  bool inCall_ = false;
  uint64_t instructionBudget_ = 1'000'000;
  std::chrono::microseconds timeBudget_{std::chrono::seconds(1)};
  uint64_t instructions_ = 0;  // of the last call
  bool watchingWrites_ = false;
  std::vector<ImageWrite> imageWrites_;
  uint64_t droppedImageWrites_ = 0;

  uint32_t moduleBase_ = 0;
  uint32_t moduleSize_ = 0;
  std::string moduleName_;
  pe::SymbolTable symbols_;
  std::vector<ServiceSlot> services_;  // by slot, HostArea::serviceSlots of them
  std::vector<std::pair<uint32_t, uint32_t>> writableRanges_;  // the image's writable sections
  std::function<void(CallRecord)> recorder_;
  std::vector<ExecutionProbe*> probes_;
  std::vector<ServiceCall> servicesSeen_;
  std::optional<ReturnedState> returned_;  // of the call being recorded, once it came back
  HostHeap heap_;
};

// A new engine of `kind`, with its host area mapped and no module.
Result<std::unique_ptr<Engine>> createEngine(EngineKind kind);
// Why an engine of `kind` cannot run in this process (one line ending with
// the remedy), or nullopt; asking builds no engine.
std::optional<std::string> engineUnavailable(EngineKind kind);

}  // namespace gb::machine
