#include <ostream>

#include "cli/commands.h"
#include "cli/scenario_run.h"

namespace gb::cli {

int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
  ScenarioRunOptions run{options.path,          options.script,    options.frameDir, options.goldenDir,
                         options.updateGolden,  options.tolerance, options.scale,    options.instant,
                         options.watchWrites,   options.animation};
  ScenarioRunReport report = runScenarioScript(run, out);
  out << report.writeReport;
  for (const std::string& note : report.goldenNotes) out << note << "\n";
  if (!report.status) {
    err << "gaugebench: " << report.status.error().message << "\n";
    return 1;
  }
  out << "all " << report.steps << " steps passed\n";
  return 0;
}

}  // namespace gb::cli
