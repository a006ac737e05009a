// The engines' kinds: their names as the command line and the reports give
// them, and what each offers beyond running calls.
#include "machine/engine.h"
#include "machine/engine_choice.h"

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
    case Capability::WriteWatching:
    case Capability::Probing: return kind == EngineKind::Unicorn;
  }
  return false;
}

std::optional<EngineChoice> parseEngineChoice(std::string_view text, bool lockstep) {
  if (std::optional<EngineKind> kind = parseEngineKind(text)) return EngineChoice{*kind, std::nullopt};
  if (lockstep && text == "both") return EngineChoice{EngineKind::Unicorn, EngineKind::Native};
  return std::nullopt;
}

std::vector<EngineKind> enginesOf(const EngineChoice& choice) {
  std::vector<EngineKind> engines{choice.kind};
  if (choice.mirror) engines.push_back(*choice.mirror);
  return engines;
}

}  // namespace gb::machine
