// What one scenario's run found, kept for the reports: how its steps went,
// each frame check, each step traced with its log, and the animation.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "machine/image_write_summary.h"
#include "reports/golden_frames.h"
#include "scenario/scenario_runner.h"

namespace gb::reports {

// One step as it ran: for the HTML report's timeline.
struct StepTrace {
  std::size_t line = 0;
  std::string text;               // the step as written
  std::vector<std::string> log;   // the log lines it produced, as play prints them
  std::size_t logLinesLeftOut = 0;  // past the bound on a step's lines
  double seconds = 0.0;           // wall-clock time it took
  // The state after it, for the report's step view: the picture the host
  // showed (a file in the scenario's report folder, at scale 1; empty when
  // it is the one before's), and each variable's value, named.
  std::string frame;
  std::vector<std::pair<std::string, double>> variables;
};

// The most log lines one step keeps for the report: an hour of frames
// cannot fill memory.
inline constexpr std::size_t kMaxTracedLogLines = 200;

struct ScriptPlayReport {
  // How the steps went; a failure before the first step (the module, the
  // golden folder) is its status too.
  scenario::ScenarioOutcome outcome;
  std::vector<std::string> goldenNotes;  // what --update-golden changed
  std::optional<machine::ImageWriteSummary> imageWrites;  // --watch-writes: the module's stores into its image
  std::vector<FrameCheck> checks;        // every `expect frame` judged
  std::vector<StepTrace> trace;          // with options.trace
  std::string animationNote;             // evidence: why no animation was written
  std::string animation;                 // the animation written, if any
  bool reportAnimation = false;          // the copy for the report was written
};

}  // namespace gb::reports
