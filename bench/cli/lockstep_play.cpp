// play --engine both: the script runs on the emulator, as `play` runs it
// (its log and frames are the output), and after every step the same step
// runs on the native engine. Every module call on each side leaves a record;
// the records are compared call by call, and the run stops at the first
// divergence.
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <bit>
#include <deque>
#include <optional>

#include "cli/commands.h"
#include "panel/panel_session.h"
#include "panel/scenario.h"
#include "panel/scenario_runner.h"

namespace gb::cli {
namespace {

constexpr std::uintmax_t kMaxScriptBytes = 1 << 20;

Result<std::string> readScriptText(const std::string& path) {
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return Error{path + ": cannot read: " + ec.message()};
  if (size > kMaxScriptBytes)
    return Error{path + ": a script of " + std::to_string(size) + " bytes is too long (1 MiB at most)"};
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path + ": cannot open"};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a step does to a session, without its checks or files.
Status applyStep(panel::PanelSession& session, const panel::ScenarioStep& step) {
  switch (step.kind) {
    case panel::ScenarioStep::Set: return session.setVariable(step.token, step.value);
    case panel::ScenarioStep::Click: {
      Result<panel::ClickOutcome> outcome = session.click(step.x, step.y);
      return outcome ? Status(Ok{}) : Status(outcome.error());
    }
    case panel::ScenarioStep::Advance: return session.advance(step.value);
    case panel::ScenarioStep::Frame: {
      Result<panel::Frame> frame = session.frame();
      return frame ? Status(Ok{}) : Status(frame.error());
    }
    default: return Ok{};
  }
}

std::string eventsText(const std::vector<panel::KeyEvent>& events, size_t from) {
  std::string text;
  for (size_t i = from; i < events.size(); ++i)
    text += (text.empty() ? "" : ", ") + hex(events[i].id) + "=" + std::to_string(events[i].value);
  return text.empty() ? "none" : text;
}

class Lockstep {
 public:
  Lockstep(panel::PanelSession& emulated, panel::PanelSession& native) : a_(emulated), b_(native) {
    a_.host().machine().setCallRecorder([this](machine::CallRecord r) { recordsA_.push_back(std::move(r)); });
    b_.host().machine().setCallRecorder([this](machine::CallRecord r) { recordsB_.push_back(std::move(r)); });
  }
  ~Lockstep() {
    a_.host().machine().setCallRecorder(nullptr);
    b_.host().machine().setCallRecorder(nullptr);
  }

  // The first divergence since the last check, after `when` ("start",
  // "script line 4"); nullopt if the two sides agree.
  std::optional<std::string> check(const std::string& when) {
    const size_t count = std::max(recordsA_.size(), recordsB_.size());
    for (size_t i = 0; i < count; ++i) {
      const size_t call = compared_ + i + 1;
      if (i >= recordsA_.size() || i >= recordsB_.size()) {
        auto name = [&](const std::deque<machine::CallRecord>& r) { return i < r.size() ? r[i].routine : "no call"; };
        return "divergence at call " + std::to_string(call) + " (" + when + "): " + name(recordsA_) +
               " on unicorn, " + name(recordsB_) + " on native";
      }
      if (auto difference = machine::firstDifference(recordsA_[i], recordsB_[i], "unicorn", "native"))
        return "divergence at call " + std::to_string(call) + " (" + recordsA_[i].routine + ", " + when +
               "): " + *difference;
    }
    compared_ += recordsA_.size();
    recordsA_.clear();
    recordsB_.clear();
    if (a_.keyEventsSent() != b_.keyEventsSent())
      return "divergence after call " + std::to_string(compared_) + " (" + when + "): key events " +
             eventsText(a_.keyEventsSent(), 0) + " on unicorn, " + eventsText(b_.keyEventsSent(), 0) + " on native";
    for (const auto& [token, value] : a_.host().variables()) {
      const double other = b_.host().variable(token);
      if (std::bit_cast<uint64_t>(value) != std::bit_cast<uint64_t>(other))
        return "divergence after call " + std::to_string(compared_) + " (" + when + "): variable " +
               std::to_string(token) + " " + panel::formatNumber(value) + " on unicorn, " +
               panel::formatNumber(other) + " on native";
    }
    return std::nullopt;
  }
  size_t compared() const { return compared_; }

 private:
  panel::PanelSession& a_;
  panel::PanelSession& b_;
  std::deque<machine::CallRecord> recordsA_, recordsB_;
  size_t compared_ = 0;
};

}  // namespace

int runPlayInLockstep(const PlayOptions& options, std::ostream& out, std::ostream& err) {
  auto fail = [&](const std::string& message) {
    err << "gaugebench: " << message << "\n";
    return 1;
  };
  Result<std::string> text = readScriptText(options.script);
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

  Lockstep lockstep(a, b);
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
  panel::ScenarioOptions scenarioOptions{options.frameDir, options.scale};
  scenarioOptions.afterStep = [&](const panel::ScenarioStep& step) -> Status {
    ++done;
    Status applied = applyStep(b, step);
    const std::string when = "script line " + std::to_string(step.line);
    if ((divergence = lockstep.check(when))) return Error{*divergence};
    if (!applied) return Error{"native engine: " + applied.error().message};
    return Ok{};
  };
  Status result = panel::runScenario(*scenario, a, scenarioOptions, out);
  if (divergence) return diverged();
  if (!result) {
    // A step that failed on the emulator: the same step on the native
    // engine shows whether the failure is the module's or a divergence.
    if (done < scenario->steps.size()) {
      const panel::ScenarioStep& step = scenario->steps[done];
      (void)applyStep(b, step);
      if ((divergence = lockstep.check("script line " + std::to_string(step.line)))) return diverged();
    }
    return fail(result.error().message);
  }
  out << "all " << scenario->steps.size() << " steps passed; " << lockstep.compared()
      << " module calls agreed on both engines\n";
  return 0;
}

}  // namespace gb::cli
