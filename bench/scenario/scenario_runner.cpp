#include "scenario/scenario_runner.h"

#include <cmath>
#include <optional>

#include "scenario/lockstep.h"
#include "host/variable_ranges.h"
#include "support/number_text.h"

namespace gb::scenario {

namespace {

// How far a step has come on one session. A step runs as units: each frame
// of the time it passes, or the whole of any other step (a click is one).
struct StepProgress {
  double left = 0.0;    // advance: simulated time still to pass
  uint32_t frames = 0;  // advance frames: frames still to run
  bool done = false;
};

StepProgress progressOf(const ScenarioStep& step) {
  if (step.kind == ScenarioStep::Advance) return {.left = step.value};
  if (step.kind == ScenarioStep::AdvanceFrames) return {.frames = step.frames};
  return {};
}

// The variable a step names, by token or by the name the session's model
// gives it; a target or rate that names none means the first travelling one.
Result<uint32_t> stepVariable(host::PanelSession& session, const ScenarioStep& step) {
  if (!step.variable.empty()) return session.host().model().resolveVariable(step.variable);
  if (step.token != 0 || (step.kind != ScenarioStep::Target && step.kind != ScenarioStep::Rate)) return step.token;
  if (std::optional<uint32_t> primary = session.model().primaryTravel()) return *primary;
  return Error{"this gauge has no travelling variable (no event of its host model moves one toward a target)"};
}

Result<uint32_t> stepEvent(const host::PanelSession& session, const ScenarioStep& step) {
  if (!step.event.empty()) return session.host().model().resolveEvent(step.event);
  return step.eventId;
}

// A check of a step's value before it acts: a failing one refuses the step.
Status refusedUnless(Status check, StepPerformed& done) {
  done.refused = !check;
  return check;
}

// What the next unit of a step does to a session; `frames` sees the frames
// it runs (the mirror's are only drawn). A value the session does not take
// refuses the step before it acts; that, and a click's outcome, go into
// `done`. The expectations are checked by the caller, on the first session only.
Status perform(host::PanelSession& session, const ScenarioStep& step, StepProgress& progress, const FrameSink& frames,
               StepPerformed& done) {
  static const std::string kUnnamed;
  host::FrameObserver timeFrames;
  if (frames) timeFrames = [&](const host::Frame& frame) { return frames({frame, kUnnamed, step.line}); };
  progress.done = true;
  uint32_t token = 0;
  if (step.kind == ScenarioStep::Set || step.kind == ScenarioStep::Target || step.kind == ScenarioStep::Rate) {
    Result<uint32_t> named = stepVariable(session, step);
    if (Status s = refusedUnless(named ? Status(Ok{}) : Status(named.error()), done); !s) return s;
    token = *named;
  }
  switch (step.kind) {
    case ScenarioStep::HostModelFile:
      return Ok{};  // the session was opened with it
    case ScenarioStep::Set:
      if (Status s = refusedUnless(session.checkVariable(token, step.value), done); !s) return s;
      return session.setVariable(token, step.value);
    case ScenarioStep::Click: {
      if (Status s = refusedUnless(host::checkClick(step.x, step.y), done); !s) return s;
      Result<host::ClickOutcome> outcome = session.click(step.x, step.y);
      if (!outcome) return outcome.error();
      done.click = std::move(*outcome);
      return Ok{};
    }
    case ScenarioStep::Advance:
      // No time, or no sensible time: advance itself says what it makes of it.
      if (!(progress.left > 1e-12) || !std::isfinite(progress.left)) return session.advance(progress.left, timeFrames);
      if (Status s = session.advanceToFrame(progress.left, timeFrames); !s) return s;
      progress.done = !(progress.left > 1e-12);
      return Ok{};
    case ScenarioStep::AdvanceFrames:
      // host::Frame by frame, exactly as a live viewer runs them.
      if (progress.frames == 0) return Ok{};
      progress.done = --progress.frames == 0;
      return session.advance(1.0 / host::kFrameRate, timeFrames);
    case ScenarioStep::Target:
      if (Status s = refusedUnless(session.checkTarget(token, step.value), done); !s) return s;
      session.setTarget(token, step.value);
      return Ok{};
    case ScenarioStep::Rate:
      if (Status s = refusedUnless(session.checkTravelling(token), done); !s) return s;
      if (Status s = refusedUnless(host::checkTravelRate(step.value), done); !s) return s;
      session.model().setRate(token, step.value);
      return Ok{};
    case ScenarioStep::Frame:
    case ScenarioStep::ExpectFrame: {
      Result<host::Frame> frame = session.frame();
      if (!frame) return frame.error();
      if (!frames) return Ok{};
      return frames({*frame, step.name, step.line, step.kind == ScenarioStep::ExpectFrame});
    }
    case ScenarioStep::ExpectVar:
    case ScenarioStep::ExpectEvent:
    case ScenarioStep::ExpectNoEvent:
      return Ok{};  // they look, and do nothing
  }
  return Error{"a step of kind " + std::to_string(int(step.kind)) + " that this runner cannot perform"};
}

// Ok when the session is in the state an expectation step asks for.
Status expectation(host::PanelSession& session, const ScenarioStep& step, size_t& checkedEvents) {
  const std::vector<host::KeyEvent>& sent = session.keyEventsSent();
  const host::HostModel& model = session.host().model();
  switch (step.kind) {
    case ScenarioStep::ExpectVar: {
      Result<uint32_t> token = stepVariable(session, step);
      if (!token) return token.error();
      const std::string label = session.host().variableLabel(*token);
      if (!session.host().knowsVariable(*token))
        return Error{"expect var " + label + ": " + session.host().unknownVariable(*token).message};
      const double found = session.host().variable(*token);
      if (found == step.value) return Ok{};
      return Error{"expected var " + label + " to be " + formatNumber(step.value) + ", found " + formatNumber(found)};
    }
    case ScenarioStep::ExpectEvent: {
      Result<uint32_t> id = stepEvent(session, step);
      if (!id) return id.error();
      const std::string expected = model.eventLabel(*id) + " " + std::to_string(step.eventValue);
      if (checkedEvents >= sent.size())
        return Error{"expected event " + expected + ", but no unchecked key event was sent"};
      const host::KeyEvent& e = sent[checkedEvents++];
      if (e.id == *id && e.value == step.eventValue) return Ok{};
      return Error{"expected event " + expected + ", found " + model.eventLabel(e.id) + " " + std::to_string(e.value)};
    }
    case ScenarioStep::ExpectNoEvent:
      if (checkedEvents >= sent.size()) return Ok{};
      return Error{"expected no unchecked key event, found " + model.eventLabel(sent[checkedEvents].id) + " " +
                   std::to_string(sent[checkedEvents].value)};
    case ScenarioStep::HostModelFile:
    case ScenarioStep::Set:
    case ScenarioStep::Click:
    case ScenarioStep::Advance:
    case ScenarioStep::AdvanceFrames:
    case ScenarioStep::Target:
    case ScenarioStep::Rate:
    case ScenarioStep::Frame:
    case ScenarioStep::ExpectFrame:
      return Ok{};  // they act; the frame sink judges an expected frame
  }
  return Error{"a step of kind " + std::to_string(int(step.kind)) + " that this runner cannot check"};
}

}  // namespace

ScenarioOutcome runScenario(const Scenario& scenario, const ScenarioRun& run) {
  ScenarioOutcome outcome;
  host::PanelSession& session = run.session;
  std::optional<Lockstep> lockstep;
  if (run.mirror) lockstep.emplace(session, *run.mirror);
  // Lockstep compares after each step; a divergence outranks the failure it causes.
  auto compare = [&](const std::string& when) {
    if (!lockstep) return false;
    outcome.divergence = lockstep->check(when);
    outcome.callsCompared = lockstep->compared();
    if (outcome.divergence) outcome.status = Error{*outcome.divergence};
    return outcome.divergence.has_value();
  };

  Status started = session.start();
  Status mirrorStarted = run.mirror ? run.mirror->start() : Status(Ok{});
  auto fail = [&](const std::string& message) {
    outcome.status = Error{message};
    return outcome;
  };
  if (compare("start")) return outcome;
  if (!started) return fail(started.error().message);
  if (!mirrorStarted) return fail("mirror: " + mirrorStarted.error().message);
  session.clearLog();  // what happened before the scenario is not its to tell
  if (run.mirror) run.mirror->clearLog();
  // Every name the script gives is the model's before anything runs.
  for (const ScenarioStep& step : scenario.steps) {
    const std::string where = scenario.name + ":" + std::to_string(step.line) + ": ";
    if (!step.variable.empty())
      if (Result<uint32_t> token = session.host().model().resolveVariable(step.variable); !token)
        return fail(where + token.error().message);
    if (!step.event.empty())
      if (Result<uint32_t> id = session.host().model().resolveEvent(step.event); !id) return fail(where + id.error().message);
  }

  size_t checkedEvents = 0;
  for (const ScenarioStep& step : scenario.steps) {
    const std::string where = scenario.name + ":" + std::to_string(step.line) + ": ";
    if (run.steps) run.steps(step);
    // A step this run has no means to perform fails before either session acts.
    if (step.kind == ScenarioStep::ExpectFrame && !run.frames)
      return fail(where + "expect frame: this run has no golden pictures to compare with");
    // Unit by unit on both sessions, compared after each: nothing of a
    // unit is kept once it has been compared and its log handed over.
    StepProgress progress = progressOf(step), mirrorProgress = progress;
    StepPerformed done, mirrorDone;
    Status status = Ok{}, mirrored = Ok{};
    for (size_t unit = 1; !progress.done; ++unit) {
      status = perform(session, step, progress, run.frames, done);
      if (run.mirror) {
        mirrored = perform(*run.mirror, step, mirrorProgress, {}, mirrorDone);
        run.mirror->clearLog();
      }
      const bool timed = step.kind == ScenarioStep::Advance || step.kind == ScenarioStep::AdvanceFrames;
      if (compare("script line " + std::to_string(step.line) + (timed ? ", frame " + std::to_string(unit) : "")))
        return outcome;
      if (!status || !mirrored) break;
      if (run.log) run.log(step, session.log());
      session.clearLog();
    }
    if (status) status = expectation(session, step, checkedEvents);
    if (!status) return fail(where + status.error().message);
    if (!mirrored) return fail(where + "mirror: " + mirrored.error().message);
    ++outcome.stepsRun;
  }
  return outcome;
}

StepPerformed performStep(host::PanelSession& session, const ScenarioStep& step, const FrameSink& frames) {
  StepPerformed done;
  for (StepProgress progress = progressOf(step); !progress.done && done.status;)
    done.status = perform(session, step, progress, frames, done);
  return done;
}

}  // namespace gb::scenario
