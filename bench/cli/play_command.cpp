#include <ostream>

#include "cli/commands.h"
#include "cli/scenario_run.h"
#include "support/output_file.h"

namespace gb::cli {

ScenarioRunOptions scenarioRunOptions(const PlayOptions& play, const std::string& script, const std::string& frameDir,
                                      const std::string& goldenDir) {
  return {.module = play.path,
          .script = script,
          .frameDir = frameDir,
          .goldenDir = goldenDir,
          .updateGolden = play.updateGolden,
          .tolerance = play.tolerance,
          .scale = play.scale,
          .instant = play.instant,
          .watchWrites = play.watchWrites,
          .animation = play.animation,
          .engine = play.engine,
          .mirror = play.mirror,
          .symbols = play.symbols};
}

int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
  // The animation on standard output leaves the event log to the error stream.
  std::ostream& log = options.animation == kStandardOutput ? err : out;
  ScenarioRunReport report =
      runScenarioScript(scenarioRunOptions(options, options.script, options.frameDir, options.goldenDir), log);
  log << report.writeReport;
  for (const std::string& note : report.goldenNotes) log << note << "\n";
  if (report.divergence) {
    err << *report.divergence << "\n";
    return 1;
  }
  if (!report.status) {
    err << "gaugebench: " << report.status.error().message << "\n";
    return 1;
  }
  log << "all " << report.steps << " steps passed";
  if (options.mirror) log << "; " << report.callsCompared << " module calls agreed on both engines";
  log << "\n";
  return 0;
}

}  // namespace gb::cli
