/*
 * Runs the play command for its single planned scenario. It plans the run and refuses it if any
 * output place is wrong, then checks the coverage file and the probes built from the gdb and
 * coverage options, and plays the script. When probes are attached, they are finished after the
 * run with its status. runPlanned turns the play report into log lines and an exit status.
 */
#include <ostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/image_write_text.h"
#include "cli/run_probes.h"
#include "cli/scenario_plan.h"
#include "cli/script_play.h"
#include "support/output_file.h"

namespace gb::cli {
namespace {

// The planned scenario's run, its log and its exit status.
int runPlanned(const PlayOptions& options, const PlannedScenario& scenario, std::ostream& log, std::ostream& err) {
  reports::ScriptPlayReport report = playScript(scenario.run, *scenario.script, log);
  if (report.imageWrites) log << formatImageWrites(*report.imageWrites);
  for (const std::string& note : report.goldenNotes) log << note << "\n";
  const scenario::ScenarioOutcome& outcome = report.outcome;
  if (outcome.divergence) {
    // A divergence between engines is reported before any other failure and gives status 1.
    err << *outcome.divergence << "\n";
    return 1;
  }
  if (!outcome.status) {
    err << "gaugebench: " << outcome.status.error().message << "\n";
    return 1;
  }
  // Reached only with no divergence and a passing status.
  log << "all " << outcome.stepsRun << " steps passed";
  if (options.engine.mirror) log << "; " << outcome.callsCompared << " module calls agreed on both engines";
  log << "\n";
  return 0;
}

}  // namespace

int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
  // The animation on standard output leaves the event log to the error stream.
  std::ostream& log = options.animation == kStandardOutput ? err : out;
  // Every place the run writes is checked before anything runs.
  SuitePlan plan = planPlay(options);
  if (plan.refused) {
    return reportError(err, *plan.refused);
  }
  if (!options.coverage.empty())
    if (Status s = checkOutputFile(options.coverage); !s) return reportError(err, s.error());
  // Play plans one scenario, so front() relies on an unrefused plan holding at least one.
  PlannedScenario& scenario = plan.scenarios.front();
  std::shared_ptr<RunProbes> probes = std::make_shared<RunProbes>(options.gdb, options.coverage, err);
  if (Status s = probes->check(options.path, options.symbols); !s) return reportError(err, s.error());
  // Probes are attached only when any were asked for, so a plain run plays without them.
  if (probes->any()) scenario.run.play.probes = probes;
  int status = runPlanned(options, scenario, log, err);
  // finish runs even after a failed run, and is given that run's status. A failure of finish
  // replaces the status with its own error.
  if (probes->any())
    if (Result<std::string> s = probes->finish(status, log); !s) return reportError(err, s.error());
  return status;
}

}  // namespace gb::cli
