#include <filesystem>
#include <ostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/interruption.h"
#include "cli/scenario_plan.h"
#include "cli/suite_watch.h"
#include "cli/scenario_suite.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

int runTest(const TestOptions& options, std::ostream& out, std::ostream& err) {
  // The report on standard output leaves the progress lines to the error stream.
  std::ostream& progress = options.junit == kStandardOutput ? err : out;
  if (options.watch) return watchSuite(options, progress, err);
  auto fail = [&](const std::string& message) {
    err << "gaugebench: " << message << "\n";
    return 1;
  };
  // Every place a scenario writes is checked before the first one runs.
  SuitePlan plan = planTest(options);
  if (plan.refused) return reportError(err, *plan.refused);
  for (const std::string& skipped : plan.skipped) err << "gaugebench: skipped " << skipped << "\n";
  if (Status s = makeReportFolders(options); !s) return fail(s.error().message);

  InterruptionWatch interruption;
  SuiteOutcome suite = runSuite(options, plan.scenarios, interruption, progress);
  progress << countsText(suite) << "\n";
  if (Status written = writeReports(options, suite); !written) return fail(written.error().message);
  if (!options.report.empty()) progress << "wrote " << (fs::path(options.report) / "index.html").string() << "\n";
  if (suite.signal) {
    err << "gaugebench: " << signalName(suite.signal) << ": stopped after " << suite.results.size() << " of "
        << plan.scenarios.size() << " scenarios\n";
    return 128 + suite.signal;
  }
  return suite.failed() == 0 ? 0 : 1;
}

}  // namespace gb::cli
