// The engines' kinds: their names as the command line and the reports give
// them, and what each offers beyond running calls.
#include "machine/engine.h"

namespace gb::machine {

const char* engineName(EngineKind kind) {
  return kind == EngineKind::Native ? "native" : "unicorn";
}

std::optional<EngineKind> parseEngineKind(std::string_view text) {
  if (text == "unicorn") return EngineKind::Unicorn;
  if (text == "native") return EngineKind::Native;
  return std::nullopt;
}

bool engineOffers(EngineKind kind, Capability capability) {
  switch (capability) {
    // Only the emulator sees each instruction and each store as it happens.
    case Capability::InstructionCounts:
    case Capability::WriteWatching: return kind == EngineKind::Unicorn;
  }
  return false;
}

}  // namespace gb::machine
