// The stores write watching saw, tallied: one site per distinct (address,
// size, storing instruction), in the order first seen, with how many times
// it happened. The addresses are also given as the engine describes them,
// so that the summary outlives the engine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/engine.h"

namespace gb::machine {

struct ImageWriteSite {
  uint32_t address = 0;
  uint32_t size = 0;    // bytes
  uint32_t writer = 0;  // address of the storing instruction
  uint64_t count = 0;
  std::string where;     // `address` described: "quandel.gau+0x3010"
  std::string writerAt;  // `writer` described
};

struct ImageWriteSummary {
  std::string module;
  uint64_t stores = 0;   // kept
  uint64_t dropped = 0;  // past the bound, only counted
  std::vector<ImageWriteSite> sites;
};

ImageWriteSummary summarizeImageWrites(const Engine& engine);

}  // namespace gb::machine
