// The options `test` and `play` take beyond a plain run: accepting some
// goldens, and the large-suite options of `test` (--grep, --grep-invert,
// --shard, -j), with the rule that the native engine runs one scenario at a
// time.
#pragma once

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands.h"

namespace gb::cli {

void addAcceptOptions(CLI::App& command, PlayOptions& options);
void addLargeSuiteOptions(CLI::App& test, TestOptions& options);

// Why these options cannot run as given (bad usage), if so.
std::optional<std::string> parallelRefusal(const TestOptions& options);

}  // namespace gb::cli
