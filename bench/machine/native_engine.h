// The processor itself as an engine: the module's 32-bit code runs in the
// processor's compatibility mode inside this 64-bit process, with the bench's
// own rights, so it is only for modules you trust. The image and the host
// area sit at the same addresses as in the emulator. It counts no
// instructions and watches no writes; a watchdog enforces the time budget.
// One native engine exists per process at a time.
#pragma once

#include <map>

#include "machine/engine.h"

namespace gb::machine {

class NativeEngine final : public Engine {
 public:
  // Fails with one line saying why where the kernel cannot run 32-bit code,
  // or while another native engine exists.
  static Result<std::unique_ptr<Engine>> create();
  // Why this process cannot run the native engine, or nullopt if it can:
  // one line ending with the remedy. Asked once per process, in a child
  // process, so asking builds nothing here. GAUGEBENCH_COMPAT32=refused
  // makes the answer no, to try the refused path on any machine.
  static std::optional<std::string> unavailableReason();
  ~NativeEngine() override;

  EngineKind kind() const override { return EngineKind::Native; }
  Status mapModule(const pe::PeFile& file, uint32_t base, std::string name) override;
  Status read(uint32_t address, std::span<uint8_t> out) const override;
  Status write(uint32_t address, std::span<const uint8_t> bytes) override;

  // The 32-bit service path's frame (see native_switch.S); false stops the call.
  bool serveFromFrame(uint32_t frame);

 private:
  NativeEngine() = default;
  struct Region {
    uint32_t end;
    int prot;
  };
  CallExit enter(uint32_t address, uint32_t esp) override;
  void installStub(uint32_t, unsigned) override {}  // every slot's stub exists from the start
  Status mapRegion(uint32_t start, uint32_t end, int prot, const std::string& what);
  Status setupHostArea();
  static std::optional<std::string> probeInChild();
  // The mapped regions covering [address, address + size), or an error.
  Result<std::vector<std::map<uint32_t, Region>::const_iterator>> regionsOf(uint32_t address, uint32_t size,
                                                                             const char* verb) const;
  // How a call left that a signal stopped, or that a service stopped.
  CallExit::Stopped stoppedBySignal() const;
  CallExit::Stopped stoppedByService() const;
  // The call instruction that returns to `caller`, if one decodes there.
  uint32_t callBefore(uint32_t caller) const;

  std::map<uint32_t, Region> regions_;  // by start, page aligned
  // When a service stopped the call: its fault, and the registers at the stub.
  std::optional<Fault> serviceStop_;
  Registers serviceRegisters_;
};

}  // namespace gb::machine
