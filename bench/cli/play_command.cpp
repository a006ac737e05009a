#include <ostream>

#include "cli/commands.h"
#include "cli/image_write_text.h"
#include "cli/script_play.h"
#include "support/output_file.h"

namespace gb::cli {

ScriptPlayOptions scriptPlayOptions(const PlayOptions& play, const std::string& script, const std::string& frameDir,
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
          .engine = play.engine.kind,
          .mirror = play.engine.mirror,
          .symbols = play.symbols};
}

int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
  // The animation on standard output leaves the event log to the error stream.
  std::ostream& log = options.animation == kStandardOutput ? err : out;
  ScriptPlayReport report =
      playScript(scriptPlayOptions(options, options.script, options.frameDir, options.goldenDir), log);
  if (report.imageWrites) log << formatImageWrites(*report.imageWrites);
  for (const std::string& note : report.goldenNotes) log << note << "\n";
  if (report.divergence) {
    err << *report.divergence << "\n";
    return 1;
  }
  if (!report.status) {
    err << "gaugebench: " << report.status.error().message << "\n";
    return report.badUsage ? 2 : 1;
  }
  log << "all " << report.steps << " steps passed";
  if (options.engine.mirror) log << "; " << report.callsCompared << " module calls agreed on both engines";
  log << "\n";
  return 0;
}

}  // namespace gb::cli
