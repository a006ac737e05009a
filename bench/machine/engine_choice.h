// What runs a command's module: one engine, or for a lockstep run a second
// one, the mirror, that performs every step too. The command line names it
// once ("unicorn", "native", "both"); every layer above carries this value.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "machine/engine.h"

namespace gb::machine {

struct EngineChoice {
  EngineKind kind = EngineKind::Unicorn;
  std::optional<EngineKind> mirror;  // lockstep: the second engine

  bool operator==(const EngineChoice&) const = default;
};

// "unicorn", "native", and where a lockstep run is possible "both" (the
// emulator, with the native engine as its mirror); nullopt for anything else.
std::optional<EngineChoice> parseEngineChoice(std::string_view text, bool lockstep);
// The engines a run starts, the mirror's last.
std::vector<EngineKind> enginesOf(const EngineChoice& choice);

}  // namespace gb::machine
