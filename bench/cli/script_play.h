// A script played on a freshly loaded module, as `play` and `test` play it
// (on one engine or two in lockstep): the script read (bounded) and parsed
// once, the module opened, the steps run by the scenario runner with their
// named frames written, their golden frames judged and their log printed.
// Where the run writes was planned and checked before (cli/scenario_plan.h).
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "reports/golden_frames.h"
#include "reports/play_report.h"
#include "cli/step_log.h"
#include "machine/image_write_summary.h"
#include "scenario/scenario.h"
#include "scenario/scenario_runner.h"
#include "support/result.h"

namespace gb::cli {

// One script's run: play's options, with the script, its frame folder, its
// golden folder (never empty here: the plan chose it) and its animation;
// and what `test` adds for its reports.
struct ScriptPlayOptions {
  PlayOptions play;
  // A run longer than the animation's cap, or one that composed no frame:
  // a note and no animation rather than a failure (test writes animations
  // as evidence of a run, play as the output asked for).
  bool animationIsEvidence = false;
  // When set, the report's pictures of every `expect frame` go here.
  std::string pictureDir;
  // When set, a failed run's animation is also written here, for the report.
  std::string reportAnimation;
  // Keep each step's script line, log and time in the report's `trace`.
  bool trace = false;
  // When set, asked at every frame whether the run may go on; an error (a
  // time limit, an interruption) stops it with that error.
  std::function<Status()> keepGoing;
  // Also take host-model.toml from the script's folder when there is one (test).
  bool folderModel = false;
};

// A script read and parsed, with the frames its steps name.
struct LoadedScript {
  scenario::Scenario scenario;
  std::vector<std::string> written;  // `frame NAME`: each name once
  std::vector<std::string> judged;   // `expect frame NAME`: one a step, in order
  // The names `expect frame` steps give, once each.
  std::vector<std::string> expectedFrames() const;
};


Result<std::string> readScriptFile(const std::string& path);
Result<LoadedScript> loadScript(const std::string& path);

// The host model files a run of `script` takes, in order: the script
// folder's host-model.toml (when `folderModel` and it is there), those its
// `host-model` steps name (beside it), then those of --host-model.
std::vector<std::string> hostModelFiles(const ScriptPlayOptions& options, const LoadedScript& script);

// Prints the event log of the run to `out` (each step, then what it did);
// the rest is in the report.
reports::ScriptPlayReport playScript(const ScriptPlayOptions& options, const LoadedScript& script, std::ostream& out);

}  // namespace gb::cli
