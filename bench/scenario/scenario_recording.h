// A scenario being recorded from what a user does to a live gauge. Each
// step the session performed for the user (scenario/scenario_runner.h) is told
// to it as that step: a click, a setting, the lever's target or rate, or
// whole frames of simulated time, which merge into one `advance N frames`
// step. The key events the gauge sent come from the session's event log.
// The finished script ends with expectations of the state reached, so it
// passes when played back on a fresh module. It is bounded like any script:
// before each step the recorder is asked for room, and the recording should
// end where there is none.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/event_log.h"
#include "host/gauge_host.h"
#include "scenario/scenario.h"

namespace gb::scenario {

class ScenarioRecording {
 public:
  // Room kept for the expectations at the end and the key events one action sends.
  static constexpr size_t kReserveBytes = 64 * 1024;

  // Room for one more action and what it may send.
  bool hasRoom() const;
  // Room for `step`: time merges into the step before it and always fits.
  bool hasRoomFor(const ScenarioStep& step) const;
  // A step the session performed, asked for room before: added after the
  // time that passed since the last one.
  void performed(const ScenarioStep& step);
  // The session's log entries since the last call: the key events become
  // the expectations at the end; the rest is the log's business.
  void take(const std::vector<host::LogEntry>& entries);
  // Checkpoints: `expect frame checkN` (N counts from 1), and `expect var`
  // for each of `variables` at its value now. False, recording nothing, when
  // there is no room.
  bool checkFrame();
  bool checkVariables(const std::map<uint32_t, double>& variables);

  size_t steps() const { return steps_; }
  // Nothing happened at all, not even time passing.
  bool empty() const { return steps_ == 0 && pendingFrames_ == 0; }
  // False once the script outgrew its bound even with the reserve (a module
  // that sends thousands of key events from one click).
  bool fits() const;

  // The script: the host model files it ran with, the steps, then `expect
  // var` for each of `reached` (the variables the host model drives, as
  // they stand: reachedState), and every key event sent, in order.
  std::string script(const std::vector<std::pair<uint32_t, double>>& reached,
                     const std::vector<std::string>& hostModels = {}) const;

 private:
  size_t size(size_t extra) const;
  void append(const std::string& line);
  std::string pendingAdvance() const;
  std::string header() const;

  std::string body_;
  size_t steps_ = 0;
  uint64_t pendingFrames_ = 0;
  std::vector<std::string> events_;  // their expectations' lines
  size_t eventBytes_ = 0;
  size_t frameChecks_ = 0;
};

// The variables the host model drives for this gauge (host::GaugeHost::
// drivenVariables), with their values now.
std::vector<std::pair<uint32_t, double>> reachedState(const host::GaugeHost& host);

}  // namespace gb::scenario
