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
  // The one code hook, over [first, last]: the host's stubs and sentinel,
  // and the image once a module is mapped.
  Status hookCode(uint32_t first, uint32_t last);
  void onCode(uint32_t address);
  void onModuleInstruction(uint64_t address);
  void onStub(uint64_t address);
  void onInvalidMemory(int type, uint64_t address, int size);
  void onImageWrite(uint64_t address, int size, int64_t value);
  Status resetCpuState(uint32_t esp);
  // Maps [start, start + size) with `prot` (UC_PROT_*) over memory this
  // engine owns, so that the host reads it and writes it without a trip
  // through the emulator.
  Status mapOwned(uint32_t start, uint32_t size, uint32_t prot);
  // The host's bytes behind [address, address + size) when one owned
  // mapping holds them all; for a write, only where module code cannot
  // run (the emulator must see a store into code it may have translated).
  uint8_t* ownedBytes(uint32_t address, size_t size, bool forWrite) const;

  // Memory behind the mappings, released after the emulator is closed.
  struct OwnedMapping {
    uint32_t start = 0, end = 0;
    bool executable = false;
    uint8_t* bytes = nullptr;
  };
  std::vector<OwnedMapping> owned_;
  mutable size_t lastOwned_ = 0;  // the mapping the last host access found
  uc_struct* uc_ = nullptr;
  ::uc_context* cleanState_ = nullptr;  // the CPU as opened
  bool exceptionRaised_ = false;
  // The registers as the last call's end read them (none known after the
  // emulator's state was restored): what the next call need not write again.
  struct KnownState {
    Registers registers;
    uint16_t status = 0, control = 0, tags = 0;  // x87
    uint32_t mxcsr = 0;
  };
  std::optional<KnownState> known_;
  // The run in progress: what stopped it (the first fault a hook saw), the
  // module's instructions so far and the last of them.
  std::optional<Fault> stop_;
  uint64_t instructionsRun_ = 0;
  uint32_t lastModuleInstruction_ = 0;
  size_t writeHook_ = 0;  // uc_hook while watching image writes
  size_t codeHook_ = 0;   // uc_hook over the code
  // What each attached probe's hooks are handed (machine/unicorn_probe.cpp).
  std::vector<std::unique_ptr<void, void (*)(void*)>> probeRecords_;
};

}  // namespace gb::machine
