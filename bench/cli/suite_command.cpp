/*
 * Runs the `test` command once: it plans every scenario and checks where each will write before
 * any runs, then attaches the gdb and coverage probes, runs the suite under a signal watch, writes
 * the reports, and turns the outcome into an exit status. With --watch it hands over to the watch
 * loop instead.
 */
#include <filesystem>
#include <ostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/interruption.h"
#include "cli/run_probes.h"
#include "cli/scenario_plan.h"
#include "cli/suite_watch.h"
#include "cli/scenario_suite.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

int runTest(const TestOptions& options, std::ostream& out, std::ostream& err) {
  // The report on standard output leaves the progress lines to the error stream.
  std::ostream& progress = options.junit == kStandardOutput ? err : out;
  // Watch mode plans afresh in each round, so it leaves before the one-time plan below.
  if (options.watch) return watchSuite(options, progress, err);
  auto fail = [&](const std::string& message) {
    err << "gaugebench: " << message << "\n";
    return 1;
  };
  // Every place a scenario writes is checked before the first one runs.
  SuitePlan plan = planTest(options);
  if (plan.refused) return reportError(err, *plan.refused);
  for (const std::string& skipped : plan.skipped) err << "gaugebench: skipped " << skipped << "\n";
  // --gdb follows a single engine, so the plan must hold exactly one scenario. For example, a
  // folder of three scripts is refused as bad usage.
  if (!options.play.gdb.empty() && plan.scenarios.size() != 1)
    return reportError(err, usageError("--gdb follows one scenario; " + std::to_string(plan.scenarios.size()) +
                                       " were given (name one script)"));
  if (!options.play.coverage.empty())
    if (Status s = checkOutputFile(options.play.coverage); !s) return fail(s.error().message);
  if (Status s = makeReportFolders(options); !s) return fail(s.error().message);

  // gdb and coverage follow every scenario's engine; coverage is merged.
  auto probes = std::make_shared<RunProbes>(options.play.gdb, options.play.coverage, err);
  if (Status s = probes->check(options.play.path, options.play.symbols); !s) return reportError(err, s.error());
  // Probes are attached only when gdb or coverage was asked for, and every scenario's run holds
  // the same shared object.
  if (probes->any())
    for (PlannedScenario& scenario : plan.scenarios) scenario.run.play.probes = probes;
  InterruptionWatch interruption;
  SuiteOutcome suite = runSuite(options, plan.scenarios, interruption, progress);
  progress << countsText(suite) << "\n";
  if (probes->any()) {
    // The probes are told whether the suite failed (1) or passed (0) before they finish. The
    // coverage text they return is stored in the suite, so the reports written next include it.
    Result<std::string> coverage = probes->finish(suite.failed() == 0 ? 0 : 1, progress);
    if (!coverage) return fail(coverage.error().message);
    suite.coverage = *coverage;
  }
  if (Status written = writeReports(options, suite); !written) return fail(written.error().message);
  if (!options.report.empty()) progress << "wrote " << (fs::path(options.report) / "index.html").string() << "\n";
  if (suite.signal) {
    err << "gaugebench: " << signalName(suite.signal) << ": stopped after " << suite.results.size() << " of "
        << plan.scenarios.size() << " scenarios\n";
    // A signal gives 128 plus its number; for example, SIGINT (2) gives 130.
    return 128 + suite.signal;
  }
  return suite.failed() == 0 ? 0 : 1;
}

}  // namespace gb::cli
