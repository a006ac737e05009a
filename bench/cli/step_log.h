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
#include "reports/play_report.h"
#include "scenario/scenario.h"

namespace gb::cli {


class StepLog {
 public:
  StepLog(std::ostream& out, bool trace) : out_(out), tracing_(trace) {}

  void begin(const scenario::ScenarioStep& step);
  // What the session logged during the step begun last (several times for
  // a step that passes time).
  void log(const std::vector<host::LogEntry>& entries);
  // The step begun last, as traced; null before the first or untraced.
  reports::StepTrace* current() { return tracing_ && !trace_.empty() ? &trace_.back() : nullptr; }
  // Ends the last step's time; the trace, empty unless tracing.
  std::vector<reports::StepTrace> finish();

 private:
  void endStep();

  std::ostream& out_;
  bool tracing_;
  std::vector<reports::StepTrace> trace_;
  std::chrono::steady_clock::time_point stepStarted_ = std::chrono::steady_clock::now();
};

}  // namespace gb::cli
