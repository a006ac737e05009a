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
// (the token decimal or 0x hex, the value a finite decimal number); an error
// is a usage error. Whether the gauge has the variable, and the value its
// range, is for the session to say once the module is loaded.
Result<VariableSetting> parseVariableSetting(const std::string& text);

}  // namespace gb::cli
