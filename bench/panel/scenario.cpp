/*
 * Parses a scenario script into steps, one per line, with words split on whitespace; blank lines
 * and lines whose first word starts with '#' are skipped. parseStep checks each line's verb and
 * arguments. parseScenario enforces the limits over the whole script: its size, line length, NUL
 * bytes and total simulated time. The first bad line ends parsing with an error that names the
 * script and the line.
 */
#include "panel/scenario.h"

#include <sstream>

#include "panel/panel_session.h"
#include "panel/speed_brake_model.h"
#include "panel/variable_ranges.h"
#include "support/number_text.h"

namespace gb::panel {

namespace {

// Runs of spaces and tabs collapse, so the step text is later rebuilt with single spaces.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// Allows 1 to 100 letters, digits, '-', '_' and '.', not starting with '.'; "." and ".." are
// therefore refused.
bool frameName(const std::string& name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

// Parses the words of one line that is neither blank nor a comment.
Result<ScenarioStep> parseStep(const std::vector<std::string>& w, ScenarioStep step) {
  // The message gets no position here; parseScenario adds the script name and line number.
  auto fail = [](const std::string& message) { return Error{message}; };
  const std::string& verb = w[0];
  if (verb == "set") {
    if (w.size() != 3) return fail("'set' takes a variable token and a value: set 318 -8000");
    if (!parseVariableToken(w[1], step.token)) return fail("'" + w[1] + "' is not a variable token");
    if (!parseFiniteNumber(w[2], step.value)) return fail("'" + w[2] + "' is not a finite number");
    if (Status range = checkVariableValue(step.token, step.value); !range) return range.error();
    step.kind = ScenarioStep::Set;
  } else if (verb == "click") {
    if (w.size() != 3) return fail("'click' takes a column and a row: click 20 120");
    if (!parseWholeNumber(w[1], step.x) || !parseWholeNumber(w[2], step.y))
      return fail("'click " + w[1] + " " + w[2] + "': the column and row must be whole numbers");
    step.kind = ScenarioStep::Click;
  } else if (verb == "advance") {
    // The frames form is tried first, so "advance 9 frames" never reaches the seconds parse; any
    // other three-word advance fails with the seconds message.
    if (w.size() == 3 && w[2] == "frames") {
      if (!parseWholeNumber(w[1], step.frames) || step.frames > kMaxAdvanceFrames)
        return fail("'" + w[1] + "' is not a whole number of frames from 0 to " + std::to_string(kMaxAdvanceFrames));
      step.kind = ScenarioStep::AdvanceFrames;
      return step;
    }
    if (w.size() != 2) return fail("'advance' takes a number of seconds or of frames: advance 0.5, advance 9 frames");
    // Seconds must be finite and lie from 0 to kMaxAdvanceSeconds inclusive.
    if (!parseFiniteNumber(w[1], step.value) || step.value < 0 || step.value > kMaxAdvanceSeconds)
      return fail("'" + w[1] + "' is not a number of seconds from 0 to 3600");
    step.kind = ScenarioStep::Advance;
  } else if (verb == "target") {
    if (w.size() != 2) return fail("'target' takes the lever position to travel to: target 8192");
    if (!parseFiniteNumber(w[1], step.value) || step.value < -kMaxTarget || step.value > kMaxTarget)
      return fail("'" + w[1] + "' is not a lever position from -1e9 to 1e9");
    step.kind = ScenarioStep::Target;
  } else if (verb == "rate") {
    if (w.size() != 2) return fail("'rate' takes the lever's travel in units per second (0: at once): rate 10922");
    if (!parseFiniteNumber(w[1], step.value) || step.value < 0 || step.value > kMaxTravelRate)
      return fail("'" + w[1] + "' is not a travel rate from 0 to 1e7 units per second");
    step.kind = ScenarioStep::Rate;
  } else if (verb == "frame") {
    if (w.size() != 2) return fail("'frame' takes a name: frame lever-down");
    if (!frameName(w[1]))
      return fail("'" + w[1] + "' is not a frame name (letters, digits, '-', '_' and '.', not starting with '.')");
    step.name = w[1];
    step.kind = ScenarioStep::Frame;
  } else if (verb == "expect") {
    if (w.size() >= 2 && w[1] == "var") {
      if (w.size() != 4) return fail("'expect var' takes a token and a value: expect var 326 4096");
      if (!parseVariableToken(w[2], step.token)) return fail("'" + w[2] + "' is not a variable token");
      if (!parseFiniteNumber(w[3], step.value)) return fail("'" + w[3] + "' is not a finite number");
      step.kind = ScenarioStep::ExpectVar;
    } else if (w.size() >= 2 && w[1] == "frame") {
      if (w.size() != 3) return fail("'expect frame' takes the golden picture's name: expect frame stowed");
      if (!frameName(w[2]))
        return fail("'" + w[2] + "' is not a frame name (letters, digits, '-', '_' and '.', not starting with '.')");
      step.name = w[2];
      step.kind = ScenarioStep::ExpectFrame;
    } else if (w.size() == 3 && w[1] == "event" && w[2] == "none") {
      step.kind = ScenarioStep::ExpectNoEvent;
    } else if (w.size() >= 2 && w[1] == "event") {
      if (w.size() != 4)
        return fail("'expect event' takes an event and a value: expect event SpeedBrakeSetEvent 4096");
      // A known event name is tried first, then a plain whole number.
      if (!keyEventId(w[2], step.eventId) && !parseWholeNumber(w[2], step.eventId))
        return fail("'" + w[2] + "' is not a key event (SpeedBrakeSetEvent, SpeedBrakeArmToggleEvent or a number)");
      if (!parseWholeNumber(w[3], step.eventValue)) return fail("'" + w[3] + "' is not a 32-bit event value");
      step.kind = ScenarioStep::ExpectEvent;
    } else {
      return fail("'expect' is followed by 'var', 'event' or 'frame'");
    }
  } else {
    return fail("unknown step '" + verb + "' (steps: set, click, advance, target, rate, frame, expect)");
  }
  return step;
}

}  // namespace

Result<Scenario> parseScenario(std::string_view text, const std::string& name) {
  if (text.size() > kMaxScenarioBytes)
    return Error{name + ": a script of " + std::to_string(text.size()) + " bytes is too long (1 MiB at most)"};
  Scenario scenario;
  scenario.name = name;
  // Editors on some systems start a UTF-8 file with a byte-order mark; it is
  // no part of the first step.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  size_t lineNumber = 0;
  double simulated = 0.0;  // seconds the advances so far pass
  while (!text.empty()) {
    ++lineNumber;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line with no newline is still parsed, and a trailing newline adds no empty line,
    // because the text becomes empty.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    auto where = [&] { return name + ":" + std::to_string(lineNumber) + ": "; };
    // Removing a trailing '\r' lets files with CRLF line ends parse like LF ones.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxScenarioLine)
      return Error{where() + "line longer than " + std::to_string(kMaxScenarioLine) + " characters"};
    if (line.find('\0') != std::string_view::npos) return Error{where() + "the line holds a NUL byte"};
    std::vector<std::string> w = words(line);
    // Only a first word starting with '#' marks a comment, so "set 1 2 # note" has five words and
    // fails set's word count.
    if (w.empty() || w[0][0] == '#') continue;
    ScenarioStep step;
    step.line = lineNumber;
    for (size_t i = 0; i < w.size(); ++i) step.text += (i ? " " : "") + w[i];
    Result<ScenarioStep> parsed = parseStep(w, step);
    if (!parsed) return Error{where() + parsed.error().message};
    // The total is checked after each step, so the error names the line where the advances first
    // pass the limit; frames count as frames / kFrameRate seconds.
    if (parsed->kind == ScenarioStep::Advance) simulated += parsed->value;
    if (parsed->kind == ScenarioStep::AdvanceFrames) simulated += parsed->frames / kFrameRate;
    if (simulated > kMaxScenarioSeconds)
      return Error{where() + "the script's advances pass more than 24 hours (86400 s) of simulated time, "
                             "the most one script may run"};
    scenario.steps.push_back(std::move(*parsed));
  }
  return scenario;
}

}  // namespace gb::panel
