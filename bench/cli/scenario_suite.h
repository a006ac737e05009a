// One run of `test`'s planned scenarios, in order, each on a freshly loaded
// module: a line per scenario (or none, for --watch), the results kept for
// the reports, and a stop at a signal.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/interruption.h"
#include "cli/scenario_plan.h"
#include "reports/scenario_result.h"
#include "support/result.h"

namespace gb::cli {

struct SuiteOutcome {
  std::vector<reports::ScenarioResult> results;  // those that ran (or were interrupted), in order
  std::size_t passed = 0;
  double seconds = 0.0;
  int signal = 0;  // the signal that stopped the run, or 0
  std::string coverage;  // --coverage: the summary line of what the run reached
  std::size_t failed() const { return results.size() - passed; }
};

// Makes the folders --report and --animation-dir name, once the plan holds.
Status makeReportFolders(const TestOptions& options);

// Runs every planned scenario; `progress` gets a line per scenario and its
// notes (pass a stream that discards to keep quiet).
SuiteOutcome runSuite(const TestOptions& options, std::vector<PlannedScenario>& planned,
                      const InterruptionWatch& interruption, std::ostream& progress);

// The JUnit and HTML reports of a run, when asked for.
Status writeReports(const TestOptions& options, const SuiteOutcome& suite);

// "3 passed, 1 failed"
std::string countsText(const SuiteOutcome& suite);

}  // namespace gb::cli
