// One run of `test`'s scenarios, in order, each on a freshly loaded module:
// a line per scenario (or none, for --watch), the results kept for the
// reports, and a stop at a signal.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/scenario_result.h"
#include "cli/script_play.h"

namespace gb::cli {

// A scenario as planned before the first one runs.
struct PlannedScenario {
  ScriptPlayOptions run;
  std::string goldenDir;   // where its golden pictures are
  bool ownGoldens = true;  // that folder holds this scenario's goldens alone
};

struct SuiteOutcome {
  std::vector<ScenarioResult> results;  // those that ran (or were interrupted), in order
  std::size_t passed = 0;
  double seconds = 0.0;
  int signal = 0;  // the signal that stopped the run, or 0
  std::size_t failed() const { return results.size() - passed; }
};

// Runs every planned scenario; `progress` gets a line per scenario and its
// notes (pass a stream that discards to keep quiet).
SuiteOutcome runSuite(const TestOptions& options, std::vector<PlannedScenario>& planned,
                      const InterruptionWatch& interruption, std::ostream& progress);

}  // namespace gb::cli
