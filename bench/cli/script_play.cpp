#include "cli/script_play.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <variant>

#include "cli/golden_frames.h"
#include "cli/output_paths.h"
#include "machine/image_write_summary.h"
#include "panel/event_log.h"
#include "panel/panel_session.h"
#include "panel/scenario.h"
#include "panel/scenario_runner.h"
#include "render/compose.h"
#include "render/png_encode.h"
#include "render/png_writer.h"
#include "render/webp_animation.h"
#include "support/output_file.h"
#include "support/terminal_text.h"

namespace gb::cli {

namespace fs = std::filesystem;

Result<std::string> readScriptFile(const std::string& path) {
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

namespace {

// Prints a step's log entries, indented under the step; variable changes
// are folded into one line per variable, from its first value to its last.
void printLog(const std::vector<panel::LogEntry>& log, std::ostream& out) {
  struct Fold {
    uint32_t token;
    double before, after;
  };
  std::vector<Fold> folded;  // in order of first change
  auto flush = [&] {
    for (const Fold& f : folded) out << "      " << panel::formatVariableChange(f.token, f.before, f.after) << "\n";
    folded.clear();
  };
  for (const panel::LogEntry& entry : log) {
    if (std::holds_alternative<panel::ClickEntry>(entry)) continue;  // the step line says it
    if (const auto* change = std::get_if<panel::VariableChangeEntry>(&entry)) {
      const panel::VariableChange& c = change->change;
      auto it = std::find_if(folded.begin(), folded.end(), [&](const Fold& f) { return f.token == c.token; });
      if (it == folded.end())
        folded.push_back({c.token, c.before, c.after});
      else
        it->after = c.after;
      continue;
    }
    flush();
    std::string text = panel::formatLogEntry(entry);
    text.erase(0, text.find_first_not_of(' '));
    out << "      " << text << "\n";
  }
  flush();
}

void printStep(const panel::ScenarioStep& step, std::ostream& out) {
  const std::string number = std::to_string(step.line);
  out << std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') << number << "  " << step.text << "\n";
}

Result<std::unique_ptr<panel::PanelSession>> openSession(const ScriptPlayOptions& options,
                                                         machine::EngineKind engine) {
  panel::PanelSession::Options sessionOptions;
  if (options.instant) sessionOptions.rate = 0.0;
  sessionOptions.host.engine = engine;
  sessionOptions.host.symbols = options.symbols;
  return panel::PanelSession::open(options.module, sessionOptions);
}

}  // namespace

bool scriptWritesFrames(const std::string& path) {
  Result<std::string> text = readScriptFile(path);
  if (!text) return false;
  Result<panel::Scenario> scenario = panel::parseScenario(*text, path);
  if (!scenario) return false;
  return std::any_of(scenario->steps.begin(), scenario->steps.end(), [](const panel::ScenarioStep& step) {
    return step.kind == panel::ScenarioStep::Frame || step.kind == panel::ScenarioStep::ExpectFrame;
  });
}

ScriptPlayReport playScript(const ScriptPlayOptions& options, std::ostream& out) {
  ScriptPlayReport report;
  auto fail = [&](Error error) {
    report.status = std::move(error);
    return report;
  };
  // Every place the run writes is checked before anything runs.
  if (Result<std::string> name = scenarioName(options.script); !name) return fail(name.error());
  if (!options.animation.empty()) {
    if (Status s = checkOutputFile(options.animation); !s) return fail(s.error());
    if (Status s = refuseInputAsOutput(options.animation, {options.module, options.script}); !s) {
      report.badUsage = true;
      return fail(s.error());
    }
  }
  Result<std::string> text = readScriptFile(options.script);
  if (!text) return fail(text.error());
  // The script's name leads each message of its steps, on one line.
  Result<panel::Scenario> scenario = panel::parseScenario(*text, visibleText(options.script));
  if (!scenario) return fail(scenario.error());
  report.parsed = true;
  for (const panel::ScenarioStep& step : scenario->steps)
    if (step.kind == panel::ScenarioStep::ExpectFrame &&
        std::find(report.expectedFrames.begin(), report.expectedFrames.end(), step.name) ==
            report.expectedFrames.end())
      report.expectedFrames.push_back(step.name);

  bool writesFrames = false, judgesFrames = false;
  for (const panel::ScenarioStep& step : scenario->steps) {
    writesFrames |= step.kind == panel::ScenarioStep::Frame;
    judgesFrames |= step.kind == panel::ScenarioStep::ExpectFrame;
  }
  const std::string goldenDir = options.goldenDir.empty() ? defaultGoldenDir(options.script) : options.goldenDir;
  GoldenFrames golden({.goldenDir = goldenDir,
                       .outputDir = options.frameDir,
                       .update = options.updateGolden,
                       .tolerance = options.tolerance,
                       .scale = options.scale,
                       .inputs = {options.module, options.script},
                       .pictureDir = options.pictureDir});
  if (writesFrames || judgesFrames)
    if (Status s = checkScenarioFolders(options.frameDir, goldenDir); !s) return fail(s.error());
  if (judgesFrames)
    if (Status s = golden.prepare(); !s) return fail(s.error());
  if (writesFrames) {
    std::error_code ec;
    fs::create_directories(options.frameDir, ec);
    if (ec) return fail(Error{options.frameDir + ": cannot create the frame folder: " + ec.message()});
  }

  Result<std::unique_ptr<panel::PanelSession>> session = openSession(options, options.engine);
  if (!session) return fail(session.error());
  std::unique_ptr<panel::PanelSession> mirror;
  if (options.mirror) {
    Result<std::unique_ptr<panel::PanelSession>> opened = openSession(options, *options.mirror);
    if (!opened) return fail(Error{"mirror: " + opened.error().message});
    mirror = std::move(*opened);
  }
  machine::Engine& engine = (*session)->host().engine();
  if (options.watchWrites)
    if (Status s = engine.watchImageWrites(true); !s) return fail(s.error());

  std::optional<render::WebpAnimation> animation;
  if (!options.animation.empty()) animation.emplace(options.animation, panel::kFrameRate);
  // Every frame the run composes: named ones become PNG files, expected ones
  // are judged against their golden pictures (at scale 1, whatever the run's
  // scale), and all of them go into the animation.
  const panel::ScenarioStep* current = nullptr;  // the step running, for its tolerance
  auto judge = [&](const render::RgbaImage& picture, const panel::ScenarioFrame& frame) {
    return golden.check(picture, frame.name, frame.line, current ? current->tolerance : std::nullopt);
  };
  auto frames = [&](const panel::ScenarioFrame& frame) -> Status {
    if (options.keepGoing)
      if (Status s = options.keepGoing(); !s) return s;
    if (!animation && frame.name.empty()) return Ok{};  // time passing, with nothing to keep of it
    Result<render::Composition> composed = render::compose(frame.frame, {});
    if (!composed) return composed.error();
    const render::RgbaImage& picture = composed->image;
    if (animation || !frame.expected) {
      Result<render::RgbaImage> larger = render::enlarged(picture, options.scale);
      if (!larger) return larger.error();
      if (animation && !animation->overflowed())
        if (Status s = animation->add(*larger); !s && !(options.animationIsEvidence && animation->overflowed()))
          return s;
      if (frame.expected) return judge(picture, frame);
      if (frame.name.empty()) return Ok{};
      const std::string path = (fs::path(options.frameDir) / (frame.name + ".png")).string();
      // Never over the module or the script.
      if (Status s = render::writePng(*larger, path, {options.module, options.script}); !s) return s;
      out << "      wrote " << path << "\n";
      return Ok{};
    }
    return judge(picture, frame);
  };
  // Each step printed as it begins, its log as it comes; traced for the
  // report when asked, with the time from one step's beginning to the next.
  auto stepStarted = std::chrono::steady_clock::now();
  auto endStep = [&] {
    if (!options.trace || report.trace.empty()) return;
    report.trace.back().seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStarted).count();
  };
  auto beginStep = [&](const panel::ScenarioStep& step) {
    current = &step;
    printStep(step, out);
    if (!options.trace) return;
    endStep();
    stepStarted = std::chrono::steady_clock::now();
    report.trace.push_back({.line = step.line, .text = step.text});
  };
  auto logStep = [&](const std::vector<panel::LogEntry>& log) {
    if (!options.trace || report.trace.empty()) return printLog(log, out);
    std::ostringstream text;
    printLog(log, text);
    out << text.str();
    StepTrace& traced = report.trace.back();
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) {
      if (traced.log.size() == kMaxTracedLogLines) {
        ++traced.logLinesLeftOut;
        continue;
      }
      line.erase(0, line.find_first_not_of(' '));
      traced.log.push_back(std::move(line));
    }
  };
  out << "playing " << visibleText(options.script) << " on " << visibleText(options.module);
  if (options.mirror)
    out << " on " << machine::engineName(options.engine) << " and " << machine::engineName(*options.mirror)
        << " in lockstep";
  out << "\n";
  panel::ScenarioOutcome outcome = panel::runScenario(
      *scenario, {.session = **session,
                  .mirror = mirror.get(),
                  .frames = frames,
                  .steps = [&](const panel::ScenarioStep& step) { beginStep(step); },
                  .log = [&](const panel::ScenarioStep&, const std::vector<panel::LogEntry>& log) { logStep(log); }});
  endStep();
  report.status = outcome.status;
  report.steps = outcome.stepsRun;
  report.callsCompared = outcome.callsCompared;
  report.divergence = outcome.divergence;
  if (animation && options.animationIsEvidence && (animation->overflowed() || animation->frames() == 0)) {
    report.animationNote =
        options.animation + ": not written: " +
        (animation->overflowed() ? "the run is longer than an animation holds (" +
                                       std::to_string(render::kMaxAnimationFrames) + " frames)"
                                 : std::string("the run composed no frame"));
    animation.reset();
  }
  if (animation && !animation->overflowed()) {
    Result<std::string> webp = animation->encode();
    Status written = webp ? writeOutputFile(options.animation, *webp) : Status(webp.error());
    if (!written && report.status) report.status = written;
    if (written) out << "wrote " << options.animation << "\n";
    report.animationWritten = written.ok();
  }
  report.goldenNotes = golden.notes();
  report.checks = golden.checks();
  if (options.watchWrites) report.imageWrites = machine::summarizeImageWrites(engine);
  return report;
}

}  // namespace gb::cli
