// --gdb and --coverage, on the commands that run the module's code: their
// options, and their bad usage once the command line is parsed.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/commands.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace gb::cli {

// Adds --gdb to play, test and view and --coverage to play and test; gives
// the --coverage options with their paths (an empty path names no file).
std::vector<std::pair<CLI::Option*, const std::string*>> addDebugOptions(CLI::App& play, PlayOptions& playOptions,
                                                                        CLI::App& test, TestOptions& testOptions,
                                                                        CLI::App& view, ViewOptions& viewOptions);
// Why the options given cannot be served (an engine other than the
// emulator, a malformed [HOST:]PORT), or nothing.
std::optional<std::string> debugOptionsRefused(const PlayOptions& play, const TestOptions& test,
                                               const ViewOptions& view);

}  // namespace gb::cli
