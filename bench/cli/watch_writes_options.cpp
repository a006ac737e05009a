/*
 * Checks --watch-writes against the command's other options and returns the first refusal it
 * finds. Render writing its picture to standard output is checked first, then the play and test
 * options, then render, and each of them must run only engines that offer write watching.
 */
#include "cli/watch_writes_options.h"

namespace gb::cli {

namespace {

// Every engine a command runs must offer write watching.
bool watchable(const machine::EngineChoice& choice) {
  for (machine::EngineKind kind : machine::enginesOf(choice))
    if (!machine::engineOffers(kind, machine::Capability::WriteWatching)) return false;
  return true;
}

constexpr const char* kNeedsEmulator = "--watch-writes needs the emulator (--engine unicorn)";

}  // namespace

std::optional<std::string> watchWritesRefused(const RenderOptions& render, bool renderGiven, const PlayOptions& play,
                                              const TestOptions& test) {
  if (renderGiven && render.output == "-" && render.watchWrites)
    return "-o - writes the picture to standard output; --watch-writes would mix its list into it";
  for (const PlayOptions* options : {&play, &test.play})
    if (options->watchWrites && !watchable(options->engine)) return kNeedsEmulator;
  // Render names a single engine, so its choice is built with the second member empty.
  if (render.watchWrites && !watchable({render.engine, std::nullopt})) return kNeedsEmulator;
  return std::nullopt;
}

}  // namespace gb::cli
