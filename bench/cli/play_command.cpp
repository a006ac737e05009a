#include <ostream>

#include "cli/commands.h"
#include "cli/scenario_run.h"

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
  ScenarioRunReport report =
      runScenarioScript(scenarioRunOptions(options, options.script, options.frameDir, options.goldenDir), out);
  out << report.writeReport;
  for (const std::string& note : report.goldenNotes) out << note << "\n";
  if (report.divergence) {
    err << *report.divergence << "\n";
    return 1;
  }
  if (!report.status) {
    err << "gaugebench: " << report.status.error().message << "\n";
    return 1;
  }
  out << "all " << report.steps << " steps passed";
  if (options.mirror) out << "; " << report.callsCompared << " module calls agreed on both engines";
  out << "\n";
  return 0;
}

}  // namespace gb::cli
