// A gdb remote stub for the emulator: gdb connects over TCP before the
// module's first call and then stops, steps and inspects the module's code
// as a debugger does a process's. Breakpoints and watchpoints are kept
// here, never written into the image, so image comparison and lockstep see
// the module's own bytes. The stub serves gdb from inside the engine's
// probe (machine/execution_probe.h): while gdb holds a stop, the module's
// call simply waits there, and so do the run's clocks (DebuggerPause).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "debug/gdb_connection.h"
#include "machine/engine.h"

namespace gb::debug {

class GdbStub final : public machine::ExecutionProbe {
 public:
  // Listens on `endpoint` (the port taken is port()).
  static Result<std::unique_ptr<GdbStub>> listen(const GdbEndpoint& endpoint);
  uint16_t port() const { return connection_.port(); }

  // Waits for gdb, attaches to `engine` (a module mapped, no call made yet)
  // and serves gdb until it resumes the module. `linkBase` is the base the
  // symbol file's addresses assume: gdb is told how far the module moved.
  // Until the first call runs, gdb sees EIP at `entry`, the module's entry
  // point, which the host calls first.
  Status attach(machine::Engine& engine, uint32_t linkBase, uint32_t entry);
  // Follows the module into `engine`, a fresh load of it (no call made
  // yet), under the gdb already connected.
  Status follow(machine::Engine& engine);
  // The run is over with `exitStatus`: a gdb still attached and waiting
  // hears that the program exited.
  void finish(int exitStatus);
  // Whether gdb changed a register or memory.
  bool changedMachine() const { return changed_; }

  Verdict beforeInstruction(uint32_t address) override;
  bool watchesStores() const override { return !detached_; }
  void beforeStore(uint32_t address, uint32_t size) override;
  void faulted(const machine::Fault& fault, uint32_t at) override;

 private:
  GdbStub() = default;
  // Sends `stopReply` (unless empty: gdb asks with '?') and answers gdb
  // until it resumes, detaches or kills.
  Verdict holdStop(const std::string& stopReply);
  // One packet's answer; sets resume_ when gdb resumes.
  std::string answer(const std::string& packet);
  std::string readRegisters() const;
  std::string readRegister(unsigned number) const;
  std::string writeRegister(unsigned number, const std::string& bytes);
  std::string readMemory(std::string_view args) const;
  std::string writeMemory(std::string_view args);
  std::string changePoint(std::string_view packet);
  std::string resume(std::string_view how);
  std::string features(std::string_view args) const;

  enum class Resume { None, Continue, Step, Detach, Kill };

  GdbConnection connection_;
  machine::Engine* engine_ = nullptr;
  uint32_t linkBase_ = 0;
  std::set<uint32_t> breakpoints_;
  std::vector<std::pair<uint32_t, uint32_t>> watches_;  // [start, end)
  std::optional<uint32_t> watchHit_;    // a watched store, reported before the next instruction
  std::optional<uint32_t> faultAt_;     // while a fault's stop is held: the faulting instruction
  std::optional<uint32_t> notStarted_;  // before the first call: the entry point, shown as EIP
  std::optional<uint32_t> resumedFrom_; // a breakpoint here does not stop the first instruction after a resume
  std::string lastStop_ = "S05";
  Resume resume_ = Resume::None;
  bool stepping_ = false;
  bool detached_ = false;
  bool running_ = false;  // gdb waits for a stop reply
  bool changed_ = false;
  bool killed_ = false;
};

}  // namespace gb::debug
