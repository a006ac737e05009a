// The one way a parsed scenario runs: against a panel session and, for
// lockstep, a mirror session that performs every step too. A step runs as
// units, each frame of the time it passes or the whole of any other step,
// and the two sessions are compared after each unit, so that nothing of an
// hour of frames is held at once. What a step does is written here once,
// for scripts and for a live viewer's actions alike. The runner prints
// nothing: it hands every step, log entry and frame to the caller's sinks,
// and stops at the first step that fails.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/event_log.h"
#include "host/panel_session.h"
#include "scenario/scenario.h"
#include "support/result.h"

namespace gb::scenario {

// A frame the scenario ran: at a `frame` step, which names it, or as
// simulated time passed in an `advance` step (unnamed), or at an `expect
// frame` step, which names the golden picture the sink judges it against.
struct ScenarioFrame {
  const host::Frame& frame;
  const std::string& name;  // the `frame` step's name; empty for the frames time runs
  size_t line = 0;          // the step's line in the script
  bool expected = false;    // an `expect frame` step: an error is the expectation failing
};

// Receives every frame of the session in order; an error stops the scenario
// at that step. What it does with them (PNG files, golden-frame checks, an
// animation) is the caller's business.
using FrameSink = std::function<Status(const ScenarioFrame& frame)>;
// Each step as it begins.
using StepSink = std::function<void(const ScenarioStep& step)>;
// What the session logged during a step, handed over after each of its
// units that succeeded (several times for a step that passes time).
using LogSink = std::function<void(const ScenarioStep& step, const std::vector<host::LogEntry>& entries)>;

struct ScenarioRun {
  host::PanelSession& session;
  // When set, every step is performed on it too, unit by unit, and the two
  // are compared (scenario/lockstep.h) after the start and each unit.
  host::PanelSession* mirror = nullptr;
  FrameSink frames = {};
  StepSink steps = {};
  LogSink log = {};
};

struct ScenarioOutcome {
  // Ok when every step ran and every expectation held; otherwise the error
  // names the script and line: "demo.txt:7: expected var 326 to be 4096, found 2048".
  Status status = Ok{};
  size_t stepsRun = 0;
  // Lockstep: the module calls found equal, and the first divergence.
  size_t callsCompared = 0;
  std::optional<std::string> divergence;
};

// Starts both sessions (a started one is left as it is), then runs the steps.
ScenarioOutcome runScenario(const Scenario& scenario, const ScenarioRun& run);

// What performing one step came to.
struct StepPerformed {
  // Ok, or why the step was not done or stopped halfway.
  Status status = Ok{};
  // The step was refused before the session acted: a variable the gauge does
  // not have, or a value outside its range. Nothing changed, and the fault is
  // the step's, not the session's.
  bool refused = false;
  // A click step: what it hit, and what the handler sent and changed.
  host::ClickOutcome click;
};

// Performs the whole of one step on a started session, as runScenario
// performs it, for a caller that takes steps one at a time (the viewer, as
// its user acts). The step's values are checked first, in the same call;
// each frame of the time it passes goes to `frames`. An expectation looks
// and does nothing here: runScenario judges those.
StepPerformed performStep(host::PanelSession& session, const ScenarioStep& step, const FrameSink& frames = {});

}  // namespace gb::scenario
