// The engines' names as the command line and the reports give them.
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

}  // namespace gb::machine
