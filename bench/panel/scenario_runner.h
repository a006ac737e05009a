// Runs a parsed scenario against a panel session: prints what happens, step
// by step, hands every frame it runs to the caller's sink, and stops at the
// first expectation that does not hold.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "panel/panel_session.h"
#include "panel/scenario.h"
#include "support/result.h"

namespace gb::panel {

// A frame the scenario ran: at a `frame` step, which names it, or as
// simulated time passed in an `advance` step (unnamed).
struct ScenarioFrame {
  const Frame& frame;
  const std::string& name;  // the `frame` step's name; empty for the frames time runs
  size_t line = 0;          // the step's line in the script
};

// Receives every frame in order; an error stops the scenario at that step.
// What it does with them (PNG files, golden-frame checks, an animation) is
// the caller's business.
using FrameSink = std::function<Status(const ScenarioFrame& frame)>;

// Called after each step that succeeded; an error stops the run with it.
using StepObserver = std::function<Status(const ScenarioStep& step)>;

// Ok when every step ran and every expectation held; otherwise the error
// names the script and line: "demo.txt:7: expected var 326 to be 4096, found 2048".
// `sink` and `afterStep` may be empty.
Status runScenario(const Scenario& scenario, PanelSession& session, const FrameSink& sink, std::ostream& out,
                   const StepObserver& afterStep = {});

}  // namespace gb::panel
