#include "cli/scenario_run.h"

#include <filesystem>
#include <optional>
#include <fstream>
#include <ostream>
#include <sstream>

#include "cli/golden_frames.h"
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

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::equivalent(a, b, ec) && !ec) return true;
  // Paths that do not exist yet are the same when they would name one place.
  auto place = [&](const std::string& path) {
    fs::path p = fs::weakly_canonical(path, ec);
    return p.has_filename() ? p : p.parent_path();  // "out/" is "out"
  };
  const fs::path x = place(a);
  if (ec) return false;
  const fs::path y = place(b);
  return !ec && x == y;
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

  if (!options.animation.empty()) {
    if (Status s = refuseInputAsOutput(options.animation, {options.module, options.script}); !s) return fail(s.error());
    std::error_code ec;
    if (fs::is_directory(options.animation, ec)) return fail(Error{options.animation + ": is a folder"});
  }

  panel::PanelSession::Options sessionOptions;
  if (options.instant) sessionOptions.rate = 0.0;
  sessionOptions.host.engine = options.engine;
  sessionOptions.host.symbols = options.symbols;
  Result<std::unique_ptr<panel::PanelSession>> session = panel::PanelSession::open(options.module, sessionOptions);
  if (!session) return fail(session.error());
  machine::Engine& machine = (*session)->host().machine();
  if (options.watchWrites)
    if (Status s = machine.watchImageWrites(true); !s) return fail(s.error());
  if (Status s = (*session)->start(); !s) return fail(s.error());

  std::optional<render::WebpAnimation> animation;
  if (!options.animation.empty()) animation.emplace(options.animation, panel::kFrameRate);
  // Every frame the run composes: named ones become PNG files, expected ones
  // are judged against their golden pictures (at scale 1, whatever the run's
  // scale), and all of them go into the animation.
  auto sink = [&](const panel::ScenarioFrame& frame) -> Status {
    if (!animation && frame.name.empty()) return Ok{};  // time passing, with nothing to keep of it
    Result<render::Composition> composed = render::compose(frame.frame, {});
    if (!composed) return composed.error();
    const render::RgbaImage& picture = composed->image;
    if (animation || !frame.expected) {
      Result<render::RgbaImage> larger = render::enlarged(picture, options.scale);
      if (!larger) return larger.error();
      if (animation)
        if (Status s = animation->add(*larger); !s) return s;
      if (frame.expected) return golden.check(picture, frame.name);
      if (frame.name.empty()) return Ok{};
      const std::string path = (fs::path(options.frameDir) / (frame.name + ".png")).string();
      // Never over the module or the script.
      if (Status s = render::writePng(*larger, path, {options.module, options.script}); !s) return s;
      out << "      wrote " << path << "\n";
      return Ok{};
    }
    return golden.check(picture, frame.name);
  };
  out << "playing " << options.script << " on " << options.module << "\n";
  report.status = panel::runScenario(*scenario, **session, sink, out);
  if (animation && !animation->overflowed()) {
    Result<std::string> webp = animation->encode();
    Status written = webp ? writeFileAtomically(options.animation, *webp) : Status(webp.error());
    if (!written && report.status) report.status = written;
    if (written) out << "wrote " << options.animation << "\n";
  }
  report.goldenNotes = golden.notes();
  if (options.watchWrites) report.writeReport = machine::describeImageWrites(machine);
  return report;
}

}  // namespace gb::cli
