/*
 * Runs each scenario step against a PanelSession in script order. For each step it prints the
 * step's line number and text, then the log entries the session recorded for it, with variable
 * changes folded by printLog. A step the session rejects, or an expectation that does not hold,
 * ends the run at once with an error that starts with the script name and line. The expect event
 * and expect event none steps share one cursor, checkedEvents, into the session's list of sent key
 * events. Frames reach the caller's sink both from frame steps, which name them, and unnamed from
 * the frames an advance step runs.
 */
#include "panel/scenario_runner.h"

#include <algorithm>
#include <ostream>
#include <variant>

#include "support/number_text.h"

namespace gb::panel {

namespace {

// Prints a step's log entries, indented under the step; variable changes
// are folded into one line per variable, from its first value to its last.
void printLog(const std::vector<LogEntry>& log, std::ostream& out) {
  // One variable's folded change: its value before the first change in the current run of changes,
  // and its value after the last.
  struct Fold {
    uint32_t token;
    double before, after;
  };
  std::vector<Fold> folded;  // in order of first change
  // Prints each folded variable and empties the list. It runs before any other kind of entry and
  // once at the end, so folded changes still print ahead of whatever entry followed them.
  auto flush = [&] {
    for (const Fold& f : folded) out << "      " << formatVariableChange(f.token, f.before, f.after) << "\n";
    folded.clear();
  };
  for (const LogEntry& entry : log) {
    // A click entry does not flush, so changes on both sides of a click fold together. For
    // example, 326: 0→100, a click, then 326: 100→200 prints one line, 0 to 200.
    if (std::holds_alternative<ClickEntry>(entry)) continue;  // the step line says it
    if (const auto* change = std::get_if<VariableChangeEntry>(&entry)) {
      const VariableChange& c = change->change;
      auto it = std::find_if(folded.begin(), folded.end(), [&](const Fold& f) { return f.token == c.token; });
      if (it == folded.end())
        folded.push_back({c.token, c.before, c.after});
      else
        it->after = c.after;
      continue;
    }
    flush();
    std::string text = formatLogEntry(entry);
    // Strips formatLogEntry's leading spaces so that every entry gets the same six-space indent as
    // the folded lines.
    text.erase(0, text.find_first_not_of(' '));
    out << "      " << text << "\n";
  }
  flush();
}

}  // namespace

Status runScenario(const Scenario& scenario, PanelSession& session, const FrameSink& sink, std::ostream& out,
                   const StepObserver& afterStep) {
  // Counts the key events already matched by expect event steps. It indexes keyEventsSent() and
  // only grows, so expect event none looks only at events after the last one matched.
  size_t checkedEvents = 0;
  // ScenarioFrame holds a reference to its name, so the unnamed frames need an empty string that
  // outlives each sink call rather than a temporary.
  static const std::string kUnnamed;
  session.clearLog();  // what happened before the scenario is not its to tell
  for (const ScenarioStep& step : scenario.steps) {
    // Rebuilt for each step so that the lambda reports this step's line. It stays empty when there
    // is no sink.
    FrameObserver timeFrames;
    if (sink)
      timeFrames = [&](const Frame& frame) { return sink({frame, kUnnamed, step.line}); };
    const std::string where = scenario.name + ":" + std::to_string(step.line) + ": ";
    std::string number = std::to_string(step.line);
    out << std::string(number.size() < 4 ? 4 - number.size() : 0, ' ') << number << "  " << step.text << "\n";
    // Stays Ok for the checking steps, which return their own errors directly. Session errors land
    // here and get the where prefix below.
    Status status = Ok{};
    switch (step.kind) {
      case ScenarioStep::Set:
        status = session.setVariable(step.token, step.value);
        break;
      case ScenarioStep::Click: {
        Result<ClickOutcome> outcome = session.click(step.x, step.y);
        if (!outcome) status = outcome.error();
        break;
      }
      case ScenarioStep::Advance:
        status = session.advance(step.value, timeFrames);
        break;
      case ScenarioStep::Frame: {
        Result<Frame> frame = session.frame();
        if (!frame) {
          status = frame.error();
          break;
        }
        if (sink) status = sink({*frame, step.name, step.line});
        break;
      }
      case ScenarioStep::ExpectVar: {
        // Expectation failures return at once, so that step's log is not printed and afterStep is
        // not called.
        if (!session.host().knowsVariable(step.token))
          return Error{where + "expect var " + std::to_string(step.token) + ": unknown host variable token"};
        double found = session.host().variable(step.token);
        // The comparison is exact, so 4096.0 matches 4096 but 4095.9999 does not.
        if (found != step.value)
          return Error{where + "expected var " + std::to_string(step.token) + " to be " + formatNumber(step.value) +
                       ", found " + formatNumber(found)};
        break;
      }
      case ScenarioStep::ExpectEvent: {
        const std::vector<KeyEvent>& sent = session.keyEventsSent();
        std::string expected = keyEventName(step.eventId) + " " + std::to_string(step.eventValue);
        if (checkedEvents >= sent.size())
          return Error{where + "expected event " + expected + ", but no unchecked key event was sent"};
        // The cursor advances past the event before it is compared.
        const KeyEvent& e = sent[checkedEvents++];
        if (e.id != step.eventId || e.value != step.eventValue)
          return Error{where + "expected event " + expected + ", found " + keyEventName(e.id) + " " +
                       std::to_string(e.value)};
        break;
      }
      case ScenarioStep::ExpectNoEvent: {
        const std::vector<KeyEvent>& sent = session.keyEventsSent();
        if (checkedEvents < sent.size())
          return Error{where + "expected no unchecked key event, found " + keyEventName(sent[checkedEvents].id) +
                       " " + std::to_string(sent[checkedEvents].value)};
        break;
      }
    }
    // The log is taken only after a step succeeds, so a failing step's entries remain in the
    // session.
    if (!status) return Error{where + status.error().message};
    printLog(session.takeLog(), out);
    if (afterStep)
      if (Status s = afterStep(step); !s) return s.error();
  }
  return Ok{};
}

}  // namespace gb::panel
