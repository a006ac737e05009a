// Accepting some golden pictures rather than all: `--accept SCENARIO:FRAME`
// names one (the scenario by its script's name without the extension, so
// that no value can be taken for a script path), `--accept-failed` takes
// every frame that fails. Both are checked against the scenarios planned
// before anything runs: a scenario or frame that is not there is bad
// usage, not a silent no-op.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/script_play.h"
#include "support/result.h"

namespace gb::cli {

// The frames --accept names, by scenario name, each once, in order given.
using AcceptedFrames = std::map<std::string, std::vector<std::string>>;

// Reads the --accept values; a malformed one, or --accept with
// --update-golden, is bad usage.
Result<AcceptedFrames> readAccepted(const PlayOptions& options);

// Checks that every named scenario is among `names` (with its script
// loaded alongside) and checks the frame named.
Status checkAccepted(const AcceptedFrames& accepted, const std::vector<std::string>& names,
                     const std::vector<const LoadedScript*>& scripts);

// The shell command that accepts one golden of `script`'s run: the module,
// the script and the options that decide its frames, then --accept.
std::string acceptCommand(const PlayOptions& options, const std::string& script, const std::string& goldenDir,
                          const std::string& name, const std::string& frame);

// A word as a POSIX shell reads it back: quoted when it holds anything
// but letters, digits and -_./:=,+@%.
std::string shellWord(const std::string& word);

}  // namespace gb::cli
