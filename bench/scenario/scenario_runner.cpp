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
  switch (step.kind) {
    case ScenarioStep::Set:
      if (Status s = refusedUnless(session.checkVariable(step.token, step.value), done); !s) return s;
      return session.setVariable(step.token, step.value);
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
      if (Status s = refusedUnless(host::checkLeverTarget(step.value), done); !s) return s;
      session.setLeverTarget(step.value);
      return Ok{};
    case ScenarioStep::Rate:
      if (Status s = refusedUnless(host::checkTravelRate(step.value), done); !s) return s;
      session.model().setRate(step.value);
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
Status expectation(const host::PanelSession& session, const ScenarioStep& step, size_t& checkedEvents) {
  const std::vector<host::KeyEvent>& sent = session.keyEventsSent();
  switch (step.kind) {
    case ScenarioStep::ExpectVar: {
      if (!session.host().knowsVariable(step.token))
        return Error{"expect var " + std::to_string(step.token) + ": " +
                     host::unknownVariable(step.token, session.host().variables()).message};
      const double found = session.host().variable(step.token);
      if (found == step.value) return Ok{};
      return Error{"expected var " + std::to_string(step.token) + " to be " + formatNumber(step.value) + ", found " +
                   formatNumber(found)};
    }
    case ScenarioStep::ExpectEvent: {
      const std::string expected = host::keyEventName(step.eventId) + " " + std::to_string(step.eventValue);
      if (checkedEvents >= sent.size())
        return Error{"expected event " + expected + ", but no unchecked key event was sent"};
      const host::KeyEvent& e = sent[checkedEvents++];
      if (e.id == step.eventId && e.value == step.eventValue) return Ok{};
      return Error{"expected event " + expected + ", found " + host::keyEventName(e.id) + " " + std::to_string(e.value)};
    }
    case ScenarioStep::ExpectNoEvent:
      if (checkedEvents >= sent.size()) return Ok{};
      return Error{"expected no unchecked key event, found " + host::keyEventName(sent[checkedEvents].id) + " " +
                   std::to_string(sent[checkedEvents].value)};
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
