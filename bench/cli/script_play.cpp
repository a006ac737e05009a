/*
 * Reads a scenario script within a size bound, parses it, and records which frame names its steps
 * write and which they judge. playScript then prepares the frame outputs, opens the module on one
 * engine or on two in lockstep with one merged host model, and drives the scenario runner through
 * callbacks that hand over frames, mark each step and print its log. Order matters: frames.prepare
 * runs before any session opens, so a failure there opens nothing. Step state is noted before each
 * new step and once after the run, and the sessions are stopped only when the run ended cleanly.
 */
#include "cli/script_play.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "cli/frame_outputs.h"
#include "scenario/seen_pictures.h"
#include "cli/step_states.h"
#include "cli/run_probes.h"
#include "machine/image_write_summary.h"
#include "host/host_model_reader.h"
#include "host/panel_session.h"
#include "support/bounded_file.h"
#include "support/terminal_text.h"

namespace gb::cli {

namespace fs = std::filesystem;

Result<std::string> readScriptFile(const std::string& path) {
  // An unreadable file, or one over kMaxScenarioBytes, comes back as readBoundedFile's error.
  Result<std::vector<uint8_t>> bytes = readBoundedFile(path, {scenario::kMaxScenarioBytes, "a scenario script"});
  if (!bytes) return bytes.error();
  return std::string(bytes->begin(), bytes->end());
}

Result<LoadedScript> loadScript(const std::string& path) {
  Result<std::string> text = readScriptFile(path);
  if (!text) return text.error();
  Result<scenario::Scenario> scenario = scenario::parseScenario(*text, visibleText(path));
  if (!scenario) return scenario.error();
  // The same text is parsed a second time for the pictures it has seen; an error from either pass
  // ends the load.
  Result<std::map<std::string, std::string>> seen = scenario::seenPictures(*text, visibleText(path));
  if (!seen) return seen.error();
  LoadedScript loaded{.scenario = std::move(*scenario), .seen = std::move(*seen)};
  // judged keeps every `expect frame` in order, repeats included, while written keeps each `frame`
  // name once: the steps frame A, frame A, expect frame A give written {A} and judged {A}.
  for (const scenario::ScenarioStep& step : loaded.scenario.steps) {
    if (step.kind == scenario::ScenarioStep::ExpectFrame) loaded.judged.push_back(step.name);
    if (step.kind == scenario::ScenarioStep::Frame &&
        std::find(loaded.written.begin(), loaded.written.end(), step.name) == loaded.written.end())
      loaded.written.push_back(step.name);
  }
  return loaded;
}

// Drops repeats from judged in first-seen order: judged {A, B, A} gives {A, B}.
std::vector<std::string> LoadedScript::expectedFrames() const {
  std::vector<std::string> names;
  for (const std::string& name : judged)
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names;
}

std::vector<std::string> hostModelFiles(const ScriptPlayOptions& options, const LoadedScript& script) {
  std::vector<std::string> files;
  // Names from the script's `host-model` steps are joined to the script's folder; a script given
  // as a bare file name has an empty parent, so they stay relative to the working directory.
  const fs::path folder = fs::path(options.play.script).parent_path();
  if (options.folderModel) {
    // With the error_code overload, a folder that cannot be examined counts as having no
    // host-model.toml instead of throwing.
    std::error_code ec;
    const fs::path beside = folder / "host-model.toml";
    if (fs::exists(beside, ec)) files.push_back(beside.string());
  }
  for (const std::string& file : script.scenario.hostModels()) files.push_back((folder / file).string());
  // --host-model files go last and unchanged, without being joined to the script's folder.
  files.insert(files.end(), options.play.hostModels.begin(), options.play.hostModels.end());
  return files;
}

namespace {

// The module opened on one engine or, in lockstep, on two.
struct Sessions {
  // mirror stays null unless a mirror engine was asked for.
  std::unique_ptr<host::PanelSession> main, mirror;
};

Result<std::unique_ptr<host::PanelSession>> openSession(const PlayOptions& play, machine::EngineKind engine,
                                                       const std::shared_ptr<const host::HostModel>& model) {
  host::PanelSession::Options sessionOptions;
  sessionOptions.host.model = model;
  // Only --instant sets the rate to 0; otherwise the session keeps its own default rate.
  if (play.instant) sessionOptions.rate = 0.0;
  sessionOptions.host.engine = engine;
  sessionOptions.host.symbols = play.symbols;
  return host::PanelSession::open(play.path, sessionOptions);
}

Result<Sessions> openSessions(const PlayOptions& play, const std::vector<std::string>& modelFiles) {
  // One host model is built from every file and shared by both sessions, so the main and mirror
  // sessions run against the same model.
  Result<std::shared_ptr<const host::HostModel>> model = host::hostModelWith(modelFiles);
  if (!model) return model.error();
  Result<std::unique_ptr<host::PanelSession>> main = openSession(play, play.engine.kind, *model);
  if (!main) return main.error();
  Sessions sessions{.main = std::move(*main)};
  if (play.engine.mirror) {
    Result<std::unique_ptr<host::PanelSession>> mirror = openSession(play, *play.engine.mirror, *model);
    // The prefix tells a mirror failure apart from a failure of the main session.
    if (!mirror) return Error{"mirror: " + mirror.error().message};
    sessions.mirror = std::move(*mirror);
  }
  // Write watching and probes are attached to the main session only.
  if (play.watchWrites)
    if (Status s = sessions.main->host().engine().watchImageWrites(true); !s) return s.error();
  if (play.probes)
    if (Status s = play.probes->attach(sessions.main->host()); !s) return s.error();
  return sessions;
}

void printHeading(const PlayOptions& play, std::ostream& out) {
  out << "playing " << visibleText(play.script) << " on " << visibleText(play.path);
  if (play.engine.mirror)
    out << " on " << machine::engineName(play.engine.kind) << " and " << machine::engineName(*play.engine.mirror)
        << " in lockstep";
  out << "\n";
}

}  // namespace

reports::ScriptPlayReport playScript(const ScriptPlayOptions& options, const LoadedScript& script, std::ostream& out) {
  reports::ScriptPlayReport report;
  FrameOutputs frames(options, out);
  if (Status s = frames.prepare(script); !s) {
    report.outcome.status = s;
    return report;
  }
  Result<Sessions> sessions = openSessions(options.play, hostModelFiles(options, script));
  if (!sessions) {
    report.outcome.status = sessions.error();
    return report;
  }
  // Each step printed as it begins and its log as it comes; its frames
  // judged with its own tolerance, if it gives one.
  StepLog steps(out, options.trace);
  // states exists only when tracing with a picture folder; without it, noteState records nothing.
  std::optional<StepStates> states;
  if (options.trace && !options.pictureDir.empty())
    states.emplace(options.pictureDir, std::vector<std::string>{options.play.path, options.play.script});
  // Stores the variables and picture left by the step that is ending into that step's trace;
  // steps.current() still points at the old step here because begin has not run yet.
  auto noteState = [&] {
    if (reports::StepTrace* traced = steps.current(); traced && states) states->after(*sessions->main, *traced);
  };
  // Each frame is judged with the tolerance of the step in progress; frames taken before the first
  // step get no tolerance.
  const scenario::ScenarioStep* current = nullptr;
  printHeading(options.play, out);
  report.outcome = scenario::runScenario(
      script.scenario,
      {.session = *sessions->main,
       .mirror = sessions->mirror.get(),
       .frames = [&](const scenario::ScenarioFrame& frame) {
         return frames.take(frame, current ? current->tolerance : std::nullopt);
       },
       .steps = [&](const scenario::ScenarioStep& step) {
         noteState();
         current = &step;
         steps.begin(step);
       },
       .log = [&](const scenario::ScenarioStep&, const std::vector<host::LogEntry>& log) { steps.log(log); }});
  // The last step has no following step to trigger noteState, so its state is taken here.
  noteState();
  report.trace = steps.finish();
  frames.finish(report);
  // The summary comes from the main engine only, as only that engine watched writes.
  if (options.play.watchWrites) report.imageWrites = machine::summarizeImageWrites(sessions->main->host().engine());
  // The end of the run closes the panel as a host does at the end of a
  // flight: GaugeKill, the module's de-initialisation, the library's detach.
  if (report.outcome.status && !report.outcome.divergence)
    for (host::PanelSession* session : {sessions->main.get(), sessions->mirror.get()})
      if (session)
        if (Status closed = session->stop(); !closed) {
          report.outcome.status = withContext("closing the gauge", closed.error());
          break;
        }
  return report;
}

}  // namespace gb::cli
