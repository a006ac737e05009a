// The project's version as every program prints it with --version; the
// build writes it once (quandel_version.h) for the programs and the module's
// version block alike.
#pragma once

#include <string>
#include <string_view>

#include "quandel_version.h"

namespace gb {

inline constexpr std::string_view kProjectVersion = QUANDEL_VERSION_TEXT;

// "gaugebench 1.0.0": the line `PROGRAM --version` prints.
inline std::string versionLine(std::string_view program) {
  return std::string(program) + " " + std::string(kProjectVersion);
}

}  // namespace gb
