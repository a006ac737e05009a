// --watch-writes against the other options of a command: write watching is
// the engine's to offer, and a list on standard output would mix into a
// picture written there.
#pragma once

#include <optional>
#include <string>

#include "cli/commands.h"

namespace gb::cli {

// Why the command line's --watch-writes cannot be honoured, or nothing.
// `render` counts only when `renderGiven`.
std::optional<std::string> watchWritesRefused(const RenderOptions& render, bool renderGiven, const PlayOptions& play,
                                              const TestOptions& test);

}  // namespace gb::cli
