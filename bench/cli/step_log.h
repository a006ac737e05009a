// What `play` prints while a script runs, and what `test`'s HTML report
// keeps of it: each step's line as it begins, then the log entries it
// produced, indented under it (a variable's changes folded into one line,
// from its first value to its last); traced, each step's line, log and
// wall-clock time, bounded.
#pragma once

#include <cstddef>
#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/event_log.h"
#include "scenario/scenario.h"

namespace gb::cli {

// One step as it ran: for the HTML report's timeline.
struct StepTrace {
  std::size_t line = 0;
  std::string text;               // the step as written
  std::vector<std::string> log;   // the log lines it produced, as play prints them
  std::size_t logLinesLeftOut = 0;  // past the bound on a step's lines
  double seconds = 0.0;           // wall-clock time it took
};

// The most log lines one step keeps for the report: an hour of frames
// cannot fill memory.
inline constexpr std::size_t kMaxTracedLogLines = 200;

class StepLog {
 public:
  StepLog(std::ostream& out, bool trace) : out_(out), tracing_(trace) {}

  void begin(const scenario::ScenarioStep& step);
  // What the session logged during the step begun last (several times for
  // a step that passes time).
  void log(const std::vector<host::LogEntry>& entries);
  // Ends the last step's time; the trace, empty unless tracing.
  std::vector<StepTrace> finish();

 private:
  void endStep();

  std::ostream& out_;
  bool tracing_;
  std::vector<StepTrace> trace_;
  std::chrono::steady_clock::time_point stepStarted_ = std::chrono::steady_clock::now();
};

}  // namespace gb::cli
