// "VARIABLE=VALUE" settings of host variables from the command line, the
// variable by token or by its name in the host model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/result.h"

namespace gb::cli {

struct VariableSetting {
  uint32_t token = 0;
  std::string name;  // when given by name: the session's host model resolves it
  double value = 0.0;
};

// Parses VARIABLE=VALUE: a token or a name and a value as scenario scripts write them
// (the token decimal or 0x hex, the value a finite decimal number); an error
// is a usage error. Whether the gauge has the variable, and the value its
// range, is for the session to say once the module is loaded.
Result<VariableSetting> parseVariableSetting(const std::string& text);

}  // namespace gb::cli
