// What the live session hands out: everything a page shows, taken at one
// moment, what one click did, and what became of an action.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/panel_session.h"
#include "host/variable_ranges.h"
#include "support/result.h"
#include "view/view_log.h"

namespace gb::view {

struct AreaView {
  size_t index = 0;
  host::Box box;  // clipped to the parent, gauge pixels
  host::MouseAreaInfo record;
  std::string handlerName;  // "quandel.gau+0x1234", or empty for none
};

// What the host model says of one of the gauge's variables, for the page's
// fields: its name, unit and description, and its travel where an event
// moves it toward a target.
struct VariableView {
  std::string name;  // empty: the model does not name it
  std::string unit;
  std::string description;
  bool travels = false;
  double target = 0.0;
  double rate = 0.0;
};

struct SessionSnapshot {
  std::string path;
  bool loaded = false;  // a module is open (it may have faulted since)
  std::string error;    // load failure or fault; empty while all is well
  bool running = true;
  double time = 0.0;        // simulated seconds since the module was loaded
  uint64_t loadCount = 0;   // loads and reloads so far
  uint64_t frameCount = 0;  // grows whenever the picture changed
  host::Frame frame;
  std::optional<host::Box> parent;
  std::vector<AreaView> areas;
  std::map<uint32_t, double> variables;
  std::map<uint32_t, host::ValueRange> ranges;  // of the variables that have one
  std::map<uint32_t, VariableView> views;        // of every variable in `variables`
  double rate = 0.0;
  double target = 0.0;
  bool moving = false;
  std::vector<LogLine> log;
  uint64_t logNext = 1;
  uint64_t clicks = 0;     // clicks handled since the viewer started
  uint64_t keyEvents = 0;  // key events the gauge sent since the viewer started
  bool recording = false;  // a recording is running
  size_t recordedSteps = 0;  // steps of the running recording, or of the saved one
  bool recordingSaved = false;  // a finished recording is there to download
};

// What a user's action came to. A refusal is the request's fault (a value
// the gauge does not take) and changed nothing; any other failure is the
// session's state (no module, a fault).
struct ActionStatus {
  Status status = Ok{};
  bool refused = false;
  explicit operator bool() const { return status.ok(); }
};

struct ClickReport {
  host::ClickOutcome outcome;
  std::string handlerName;
  std::string fault;  // the module faulted in the handler
};

}  // namespace gb::view
