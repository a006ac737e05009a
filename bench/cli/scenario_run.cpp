#include "cli/scenario_run.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "cli/golden_frames.h"
#include "machine/write_report.h"
#include "panel/panel_session.h"
#include "panel/scenario.h"
#include "panel/scenario_runner.h"
#include "render/compose.h"

namespace gb::cli {

namespace fs = std::filesystem;

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

Result<std::string> readScenarioScript(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return Error{path + ": is a folder, not a script"};
  std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return Error{path + ": cannot read: " + ec.message()};
  if (size > panel::kMaxScenarioBytes)
    return Error{path + ": a script of " + std::to_string(size) + " bytes is too long (1 MiB at most)"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path + ": cannot open"};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ScenarioRunReport runScenarioScript(const ScenarioRunOptions& options, std::ostream& out) {
  ScenarioRunReport report;
  auto fail = [&](Error error) {
    report.status = std::move(error);
    return report;
  };
  Result<std::string> text = readScenarioScript(options.script);
  if (!text) return fail(text.error());
  Result<panel::Scenario> scenario = panel::parseScenario(*text, options.script);
  if (!scenario) return fail(scenario.error());
  report.steps = scenario->steps.size();

  bool writesFrames = false, judgesFrames = false;
  for (const panel::ScenarioStep& step : scenario->steps) {
    writesFrames |= step.kind == panel::ScenarioStep::Frame;
    judgesFrames |= step.kind == panel::ScenarioStep::ExpectFrame;
  }
  const std::string goldenDir = options.goldenDir.empty() ? defaultGoldenDir(options.script) : options.goldenDir;
  GoldenFrames golden({goldenDir, options.frameDir, options.updateGolden, options.tolerance});
  if (judgesFrames) {
    if (Status s = golden.prepare(); !s) return fail(s.error());
    // Named frames must never land on the golden pictures.
    if (writesFrames && sameFile(options.frameDir, goldenDir))
      return fail(Error{options.frameDir + ": the output folder is the golden folder; choose another with -o"});
  }
  if (writesFrames) {
    std::error_code ec;
    fs::create_directories(options.frameDir, ec);
    if (ec) return fail(Error{options.frameDir + ": cannot create the frame folder: " + ec.message()});
  }

  panel::PanelSession::Options sessionOptions;
  if (options.instant) sessionOptions.rate = 0.0;
  Result<std::unique_ptr<panel::PanelSession>> session = panel::PanelSession::open(options.module, sessionOptions);
  if (!session) return fail(session.error());
  machine::Machine& machine = (*session)->host().machine();
  if (options.watchWrites)
    if (Status s = machine.watchImageWrites(true); !s) return fail(s.error());
  if (Status s = (*session)->start(); !s) return fail(s.error());

  panel::ScenarioOptions runOptions{options.frameDir, options.scale, {}};
  // Golden pictures are stored and compared at scale 1, whatever the run's scale.
  runOptions.expectFrame = [&](const panel::Frame& frame, const std::string& name) {
    return golden.check(render::compose(frame, {}).image, name);
  };
  out << "playing " << options.script << " on " << options.module << "\n";
  report.status = panel::runScenario(*scenario, **session, runOptions, out);
  report.goldenNotes = golden.notes();
  if (options.watchWrites) out << machine::describeImageWrites(machine);
  return report;
}

}  // namespace gb::cli
