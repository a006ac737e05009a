/*
 * Prints each step's line and its folded log while a scenario runs and, when tracing, also keeps
 * each step's line, log lines and wall-clock time in a trace. begin must come before log for a
 * step: log writes into the last trace entry, and begin closes the previous step's time before
 * opening the next. finish closes the last step and hands over the trace.
 */
#include "cli/step_log.h"

#include <algorithm>
#include <ostream>
#include <sstream>
#include <variant>

namespace gb::cli {

namespace {

// Prints a step's log entries, indented under the step; variable changes
// are folded into one line per variable, from its first value to its last.
void printLog(const std::vector<host::LogEntry>& log, std::ostream& out) {
  // One variable's net change within a run of consecutive changes: its first before and its latest
  // after.
  struct Fold {
    uint32_t token;
    std::string label;
    double before, after;
  };
  std::vector<Fold> folded;  // in order of first change
  auto flush = [&] {
    for (const Fold& f : folded) out << "      " << host::formatVariableChange(f.label, f.before, f.after) << "\n";
    folded.clear();
  };
  for (const host::LogEntry& entry : log) {
    if (std::holds_alternative<host::ClickEntry>(entry)) continue;  // the step line says it
    if (const auto* change = std::get_if<host::VariableChangeEntry>(&entry)) {
      const host::VariableChange& c = change->change;
      // Matched by token, so a variable that goes 1 to 2 and then 2 to 5 prints once, as 1 to 5.
      auto it = std::find_if(folded.begin(), folded.end(), [&](const Fold& f) { return f.token == c.token; });
      if (it == folded.end())
        folded.push_back({c.token, change->label, c.before, c.after});
      else
        it->after = c.after;
      continue;
    }
    // Any other entry first prints the pending folds, so a fold never spans past an entry that
    // came between two changes.
    flush();
    std::string text = host::formatLogEntry(entry);
    // Leading spaces are stripped so every entry takes the same six-space indent.
    text.erase(0, text.find_first_not_of(' '));
    out << "      " << text << "\n";
  }
  flush();
}

}  // namespace

void StepLog::begin(const scenario::ScenarioStep& step) {
  const std::string number = std::to_string(step.line);
  out_ << std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') << number << "  " << step.text << "\n";
  if (!tracing_) return;
  // A step's seconds run from its begin to the next step's begin, or to finish for the last step.
  endStep();
  stepStarted_ = std::chrono::steady_clock::now();
  trace_.push_back({.line = step.line, .text = step.text});
}

void StepLog::log(const std::vector<host::LogEntry>& entries) {
  // Untraced, or before any step has begun, the log is printed without being kept.
  if (!tracing_ || trace_.empty()) return printLog(entries, out_);
  std::ostringstream text;
  printLog(entries, text);
  out_ << text.str();
  reports::StepTrace& traced = trace_.back();
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) {
    // Past kMaxTracedLogLines a line is only counted in the trace; the printed output stays
    // unbounded.
    if (traced.log.size() == reports::kMaxTracedLogLines) {
      ++traced.logLinesLeftOut;
      continue;
    }
    line.erase(0, line.find_first_not_of(' '));
    traced.log.push_back(std::move(line));
  }
}

void StepLog::endStep() {
  if (trace_.empty()) return;
  trace_.back().seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStarted_).count();
}

std::vector<reports::StepTrace> StepLog::finish() {
  if (tracing_) endStep();
  return std::move(trace_);
}

}  // namespace gb::cli
