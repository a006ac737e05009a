// "TOKEN=VALUE" settings of host variables from the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/result.h"

namespace gb::cli {

struct VariableSetting {
  uint32_t token = 0;
  double value = 0.0;
};

// Parses TOKEN=VALUE: a token and a value as scenario scripts write them
// (the token decimal or 0x hex, the value a finite decimal number) in the
// variable's range; an error is a usage error.
Result<VariableSetting> parseVariableSetting(const std::string& text);

}  // namespace gb::cli
