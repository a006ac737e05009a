// What `play` and `test` work out before the first step runs: each
// scenario's script read and parsed once, its name, its golden folder and
// whether --remove-obsolete may clean it, its frame folder and the files of
// every report it feeds; then every path the run may write compared with
// every other and with every input (cli/run_paths.h). What is found here
// travels with the scenario to its result.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/obsolete_goldens.h"
#include "cli/script_play.h"
#include "support/result.h"

namespace gb::cli {

// The most bytes a run's scripts take in all: they are held parsed from
// planning to the end of the run (a 1 MiB script of the shortest steps
// takes about 15 MiB parsed).
inline constexpr std::size_t kMaxSuiteScriptBytes = std::size_t(16) << 20;

struct PlannedScenario {
  std::string name;       // the script's name without its extension, which names its folders
  ScriptPlayOptions run;  // play's options with this script's folders and outputs
  // The script parsed, or why it cannot run: that scenario then fails,
  // the others run.
  Result<LoadedScript> script = Error{"not read"};
  std::string reportFolder;   // its folder inside --report DIR ("001-lever-tour"); empty without a report
  std::string goldensShared;  // why --remove-obsolete leaves its golden folder alone; empty: it may clean it
};

struct SuitePlan {
  std::vector<PlannedScenario> scenarios;
  std::vector<std::string> skipped;  // "DIR/x.TXT: why it is not a scenario"
  std::optional<Error> refused;      // when set, nothing may run (bad usage: an output that is an input or another output)
};

struct GoldenFolder {
  std::string path;
  GoldenFolderChoice choice;
};

// A script's golden folder: --golden DIR (DIR/<name> with several
// scenarios), or the script's path without its extension.
GoldenFolder goldenFolderOf(const PlayOptions& play, const std::string& script, const std::string& name,
                            bool several);

SuitePlan planPlay(const PlayOptions& options);
SuitePlan planTest(const TestOptions& options);

}  // namespace gb::cli
