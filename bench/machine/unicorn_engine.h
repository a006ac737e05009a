// The Unicorn emulator as an engine: the module's code runs on an emulated
// i386 inside the bench, with an instruction budget, instruction counts and
// write watching. Only machine/ knows this class; the rest of the bench uses
// Engine.
#pragma once

#include "machine/engine.h"

struct uc_struct;
struct uc_context;

namespace gb::machine {

class UnicornEngine final : public Engine {
 public:
  static Result<std::unique_ptr<Engine>> create();
  ~UnicornEngine() override;

  EngineKind kind() const override { return EngineKind::Unicorn; }
  Status mapModule(const pe::PeFile& file, uint32_t base, std::string name) override;
  Status read(uint32_t address, std::span<uint8_t> out) const override;
  Status write(uint32_t address, std::span<const uint8_t> bytes) override;
  Status readDebugRegister(unsigned number, std::span<uint8_t> out) const override;
  Status writeDebugRegister(unsigned number, std::span<const uint8_t> value) override;

 private:
  UnicornEngine() = default;
  CallExit enter(uint32_t address, uint32_t esp) override;
  void installStub(uint32_t slotOffset, unsigned argCount) override;
  Status switchWriteWatching(bool on) override;
  Status addProbe(ExecutionProbe& probe) override;  // machine/unicorn_probe.cpp
  void onProbedInstruction(ExecutionProbe& probe, uint64_t address);
  Status mapHostArea();
  Status installHooks();
  void onModuleInstruction(uint64_t address);
  void onStub(uint64_t address);
  void onInvalidMemory(int type, uint64_t address, int size);
  void onImageWrite(uint64_t address, int size, int64_t value);
  Registers registers() const;
  Status resetCpuState(uint32_t esp);

  uc_struct* uc_ = nullptr;
  ::uc_context* cleanState_ = nullptr;  // the CPU as opened
  bool exceptionRaised_ = false;
  // The run in progress: what stopped it (the first fault a hook saw), the
  // module's instructions so far and the last of them.
  std::optional<Fault> stop_;
  uint64_t instructionsRun_ = 0;
  uint32_t lastModuleInstruction_ = 0;
  size_t writeHook_ = 0;  // uc_hook while watching image writes
  // What each attached probe's hooks are handed (machine/unicorn_probe.cpp).
  std::vector<std::unique_ptr<void, void (*)(void*)>> probeRecords_;
};

}  // namespace gb::machine
