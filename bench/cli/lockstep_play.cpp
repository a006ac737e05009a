// play --engine both: the script runs on the emulator, as `play` runs it
// (its log and frames are the output), and after every step the same step
// runs on the native engine. Every module call on each side leaves a record;
// the records are compared call by call, and the run stops at the first
// divergence.
#include <filesystem>
#include <ostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/golden_frames.h"
#include "cli/output_paths.h"
#include "cli/play_support.h"
#include "panel/panel_session.h"
#include "panel/scenario.h"
#include "panel/lockstep.h"
#include "panel/scenario_runner.h"

namespace gb::cli {

int runPlayInLockstep(const PlayOptions& options, std::ostream& out, std::ostream& err) {
  auto fail = [&](const std::string& message) {
    err << "gaugebench: " << message << "\n";
    return 1;
  };
  if (Result<std::string> name = scenarioName(options.script); !name) return fail(name.error().message);
  const std::string goldenDir = options.goldenDir.empty() ? defaultGoldenDir(options.script) : options.goldenDir;
  if (Status s = checkScenarioFolders(options.frameDir, goldenDir); !s) return fail(s.error().message);
  Result<std::string> text = readScript(options.script);
  if (!text) return fail(text.error().message);
  Result<panel::Scenario> scenario = panel::parseScenario(*text, options.script);
  if (!scenario) return fail(scenario.error().message);
  std::error_code ec;
  std::filesystem::create_directories(options.frameDir, ec);
  if (ec) return fail(options.frameDir + ": cannot create the frame folder: " + ec.message());

  panel::PanelSession::Options sessionOptions;
  if (options.instant) sessionOptions.rate = 0.0;
  sessionOptions.host.engine = machine::EngineKind::Unicorn;
  Result<std::unique_ptr<panel::PanelSession>> emulated = panel::PanelSession::open(options.path, sessionOptions);
  if (!emulated) return fail(emulated.error().message);
  sessionOptions.host.engine = machine::EngineKind::Native;
  Result<std::unique_ptr<panel::PanelSession>> native = panel::PanelSession::open(options.path, sessionOptions);
  if (!native) return fail(native.error().message);
  panel::PanelSession& a = **emulated;
  panel::PanelSession& b = **native;

  panel::Lockstep lockstep(a, b);
  std::optional<std::string> divergence;
  auto diverged = [&] {
    err << *divergence << "\n";
    return 1;
  };
  Status startedA = a.start();
  Status startedB = b.start();
  if ((divergence = lockstep.check("start"))) return diverged();
  if (!startedA) return fail(startedA.error().message);
  if (!startedB) return fail("native engine: " + startedB.error().message);

  out << "playing " << options.script << " on " << options.path << " on both engines in lockstep\n";
  size_t done = 0;
  auto afterStep = [&](const panel::ScenarioStep& step) -> Status {
    ++done;
    Status applied = panel::applyStep(b, step);
    const std::string when = "script line " + std::to_string(step.line);
    if ((divergence = lockstep.check(when))) return Error{*divergence};
    if (!applied) return Error{"native engine: " + applied.error().message};
    return Ok{};
  };
  Status result = panel::runScenario(*scenario, a, namedFrameWriter(options, out), out, afterStep);
  if (divergence) return diverged();
  if (!result) {
    // A step that failed on the emulator: the same step on the native
    // engine shows whether the failure is the module's or a divergence.
    if (done < scenario->steps.size()) {
      const panel::ScenarioStep& step = scenario->steps[done];
      (void)panel::applyStep(b, step);
      if ((divergence = lockstep.check("script line " + std::to_string(step.line)))) return diverged();
    }
    return fail(result.error().message);
  }
  out << "all " << scenario->steps.size() << " steps passed; " << lockstep.compared()
      << " module calls agreed on both engines\n";
  return 0;
}

}  // namespace gb::cli
