// The engines by kind.
#include "machine/engine.h"
#include "machine/native_engine.h"
#include "machine/unicorn_engine.h"

namespace gb::machine {

// Any kind other than Native builds the emulator.
Result<std::unique_ptr<Engine>> createEngine(EngineKind kind) {
  if (kind == EngineKind::Native) return NativeEngine::create();
  return UnicornEngine::create();
}

std::optional<std::string> engineUnavailable(EngineKind kind) {
  // Only the native engine can be unavailable; the emulator always answers nullopt.
  if (kind == EngineKind::Native) return NativeEngine::unavailableReason();
  return std::nullopt;
}

}  // namespace gb::machine
