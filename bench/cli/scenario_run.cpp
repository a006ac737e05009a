/*
 * Runs one scenario script against a module. It checks the script's name and the animation's path,
 * reads and parses the script, and prepares the golden and frame folders only as the steps need
 * them. It then opens and starts a panel session and hands runScenario a sink that composes each
 * frame into PNG files, golden checks and the animation. After the run the animation is encoded.
 * The golden notes and any write report go into the returned report, whose status holds the first
 * error.
 */
#include "cli/scenario_run.h"

#include <filesystem>
#include <optional>
#include <fstream>
#include <ostream>
#include <sstream>

#include "cli/golden_frames.h"
#include "cli/output_paths.h"
#include "machine/write_report.h"
#include "panel/panel_session.h"
#include "panel/scenario.h"
#include "panel/scenario_runner.h"
#include "render/compose.h"
#include "render/png_encode.h"
#include "render/png_writer.h"
#include "render/webp_animation.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

Result<std::string> readScenarioScript(const std::string& path) {
  std::error_code ec;
  // A folder is named as such here, before the size query can fail on it with a vaguer message.
  if (fs::is_directory(path, ec)) return Error{path + ": is a folder, not a script"};
  std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return Error{path + ": cannot read: " + ec.message()};
  // The size is checked before reading, so an oversized file is never loaded.
  if (size > panel::kMaxScenarioBytes)
    return Error{path + ": a script of " + std::to_string(size) + " bytes is too long (1 MiB at most)"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path + ": cannot open"};
  std::ostringstream text;
  // Read whole and in binary, so the parser sees the bytes as they are on disk.
  text << in.rdbuf();
  return text.str();
}

ScenarioRunReport runScenarioScript(const ScenarioRunOptions& options, std::ostream& out) {
  ScenarioRunReport report;
  // Each early return keeps what the report already holds, with the error as its status.
  auto fail = [&](Error error) {
    report.status = std::move(error);
    return report;
  };
  // Every place the run writes is checked before anything runs.
  if (Result<std::string> name = scenarioName(options.script); !name) return fail(name.error());
  if (!options.animation.empty()) {
    if (Status s = checkOutputFile(options.animation); !s) return fail(s.error());
    if (Status s = refuseInputAsOutput(options.animation, {options.module, options.script}); !s) return fail(s.error());
  }
  Result<std::string> text = readScenarioScript(options.script);
  if (!text) return fail(text.error());
  Result<panel::Scenario> scenario = panel::parseScenario(*text, options.script);
  if (!scenario) return fail(scenario.error());
  report.steps = scenario->steps.size();

  // Found from the parsed steps: the frame folder is created only for frame steps, and the goldens
  // are prepared only for expect frame steps.
  bool writesFrames = false, judgesFrames = false;
  for (const panel::ScenarioStep& step : scenario->steps) {
    writesFrames |= step.kind == panel::ScenarioStep::Frame;
    judgesFrames |= step.kind == panel::ScenarioStep::ExpectFrame;
  }
  const std::string goldenDir = options.goldenDir.empty() ? defaultGoldenDir(options.script) : options.goldenDir;
  GoldenFrames golden({goldenDir, options.frameDir, options.updateGolden, options.tolerance});
  if (writesFrames || judgesFrames)
    if (Status s = checkScenarioFolders(options.frameDir, goldenDir); !s) return fail(s.error());
  if (judgesFrames)
    if (Status s = golden.prepare(); !s) return fail(s.error());
  if (writesFrames) {
    std::error_code ec;
    fs::create_directories(options.frameDir, ec);
    if (ec) return fail(Error{options.frameDir + ": cannot create the frame folder: " + ec.message()});
  }

  panel::PanelSession::Options sessionOptions;
  if (options.instant) sessionOptions.rate = 0.0;
  sessionOptions.host.engine = options.engine;
  Result<std::unique_ptr<panel::PanelSession>> session = panel::PanelSession::open(options.module, sessionOptions);
  if (!session) return fail(session.error());
  machine::Engine& machine = (*session)->host().machine();
  if (options.watchWrites)
    if (Status s = machine.watchImageWrites(true); !s) return fail(s.error());
  if (Status s = (*session)->start(); !s) return fail(s.error());

  std::optional<render::WebpAnimation> animation;
  // Frames are added as they come and encoded after the run.
  if (!options.animation.empty()) animation.emplace(options.animation, panel::kFrameRate);
  // Every frame the run composes: named ones become PNG files, expected ones
  // are judged against their golden pictures (at scale 1, whatever the run's
  // scale), and all of them go into the animation.
  auto sink = [&](const panel::ScenarioFrame& frame) -> Status {
    if (options.keepGoing)
      if (Status s = options.keepGoing(); !s) return s;
    if (!animation && frame.name.empty()) return Ok{};  // time passing, with nothing to keep of it
    Result<render::Composition> composed = render::compose(frame.frame, {});
    if (!composed) return composed.error();
    const render::RgbaImage& picture = composed->image;
    // With an animation, an expected frame is enlarged for it but still judged unenlarged: at
    // scale 3 the animation gets the 3× picture and the golden check gets the 1× one.
    if (animation || !frame.expected) {
      Result<render::RgbaImage> larger = render::enlarged(picture, options.scale);
      if (!larger) return larger.error();
      if (animation)
        if (Status s = animation->add(*larger); !s) return s;
      if (frame.expected) return golden.check(picture, frame.name, frame.line);
      if (frame.name.empty()) return Ok{};
      const std::string path = (fs::path(options.frameDir) / (frame.name + ".png")).string();
      // Never over the module or the script.
      if (Status s = render::writePng(*larger, path, {options.module, options.script}); !s) return s;
      out << "      wrote " << path << "\n";
      return Ok{};
    }
    return golden.check(picture, frame.name, frame.line);
  };
  panel::StepObserver afterStep;
  if (options.keepGoing) afterStep = [&](const panel::ScenarioStep&) { return options.keepGoing(); };
  out << "playing " << options.script << " on " << options.module << "\n";
  report.status = panel::runScenario(*scenario, **session, sink, out, afterStep);
  // An animation that overflowed is neither encoded nor written, and the run's status stays as it
  // is.
  if (animation && !animation->overflowed()) {
    Result<std::string> webp = animation->encode();
    Status written = webp ? writeOutputFile(options.animation, *webp) : Status(webp.error());
    // A failed write becomes the status only when the run itself succeeded, so the scenario's own
    // failure is the one reported.
    if (!written && report.status) report.status = written;
    if (written) out << "wrote " << options.animation << "\n";
  }
  report.goldenNotes = golden.notes();
  if (options.watchWrites) report.writeReport = machine::describeImageWrites(machine);
  return report;
}

}  // namespace gb::cli
