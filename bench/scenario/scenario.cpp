/*
 * Turns the text of a scenario script into steps and writes steps back as lines. parseScenario
 * splits the text into lines, enforces the byte, line, NUL and simulated-time limits, and skips
 * blank and '#' lines. It hands each remaining line's words to parseStep, which picks the first
 * form in kSteps whose shape fits and lets that form's read function fill the step. When no form
 * fits, parseStep builds a message from the forms that share the most leading words with the line.
 * stepLine does the reverse, turning a step into a line that reads back as the same step.
 */
#include "scenario/scenario.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "host/panel_session.h"
#include "host/host_model.h"
#include "host/variable_ranges.h"
#include "support/number_text.h"

namespace gb::scenario {

namespace {

// Splits on any run of whitespace, so "set  318\t-8000" gives three words; a blank line gives
// none.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

Status frameName(const std::string& name) {
  // Names must have 1 to 100 characters, each a letter, digit, '-', '_' or '.', and must not start
  // with '.'; the cast to unsigned char keeps isalnum defined for bytes above 127, which then
  // fail.
  bool ok = !name.empty() && name.size() <= 100 && name[0] != '.';
  for (char c : name)
    ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.');
  if (ok) return Ok{};
  return Error{"'" + name + "' is not a frame name (letters, digits, '-', '_' and '.', not starting with '.')"};
}

// A variable as a script names it: its token, or its name in the host model.
Status variable(const std::string& text, ScenarioStep& step) {
  // Text that parses as a token is never looked up as a model name; a name leaves step.token at 0
  // and fills step.variable instead.
  if (parseVariableToken(text, step.token)) return Ok{};
  if (host::isModelName(text)) {
    step.variable = text;
    return Ok{};
  }
  return Error{"'" + text + "' is not a variable token or name"};
}

Status number(const std::string& text, double& out) {
  if (parseFiniteNumber(text, out)) return Ok{};
  return Error{"'" + text + "' is not a finite number"};
}

Status readSet(const std::vector<std::string>& w, ScenarioStep& step) {
  // Runs only after fits matched "set VARIABLE VALUE", so w holds exactly three words.
  if (Status s = variable(w[1], step); !s) return s;
  return number(w[2], step.value);  // the session knows the variable and its range
}

Status readClick(const std::vector<std::string>& w, ScenarioStep& step) {
  // Both words must parse as whole numbers before checkClick judges the point.
  if (parseWholeNumber(w[1], step.x) && parseWholeNumber(w[2], step.y)) return host::checkClick(step.x, step.y);
  return Error{"'click " + w[1] + " " + w[2] + "': the column and row must be whole numbers"};
}

Status readAdvance(const std::vector<std::string>& w, ScenarioStep& step) {
  // The bounds are inclusive, so "advance 0" and "advance 3600" are both accepted.
  if (parseFiniteNumber(w[1], step.value) && step.value >= 0 && step.value <= kMaxAdvanceSeconds) return Ok{};
  return Error{"'" + w[1] + "' is not a number of seconds from 0 to 3600"};
}

Status readAdvanceFrames(const std::vector<std::string>& w, ScenarioStep& step) {
  // frames is unsigned, so only the upper bound needs checking; zero frames is accepted.
  if (parseWholeNumber(w[1], step.frames) && step.frames <= kMaxAdvanceFrames) return Ok{};
  return Error{"'" + w[1] + "' is not a whole number of frames from 0 to " + std::to_string(kMaxAdvanceFrames)};
}

// The variable's range is the session's to check.
Status readTarget(const std::vector<std::string>& w, ScenarioStep& step) {
  // Serves both target forms: with three words the middle one names the variable; with two, token
  // stays 0 and variable stays empty, which stepLine and the runner read as the first travelling
  // variable. The position is the last word in both forms.
  if (w.size() == 3)
    if (Status s = variable(w[1], step); !s) return s;
  return number(w.back(), step.value);
}

Status readRate(const std::vector<std::string>& w, ScenarioStep& step) {
  if (w.size() == 3)
    if (Status s = variable(w[1], step); !s) return s;
  if (Status s = number(w.back(), step.value); !s) return s;
  // Unlike a target's position, a rate is range-checked here, at parse time.
  return host::checkTravelRate(step.value);
}

Status readHostModel(const std::vector<std::string>& w, ScenarioStep& step) {
  // The file is taken as written; parseScenario enforces that host-model steps come first.
  step.name = w[1];
  return Ok{};
}

Status readFrame(const std::vector<std::string>& w, ScenarioStep& step) {
  // The name is the last word in both "frame NAME" and "expect frame NAME".
  step.name = w.back();
  return frameName(step.name);
}

Status readFrameWithin(const std::vector<std::string>& w, ScenarioStep& step) {
  // In "expect frame NAME within N", the name is word 2 and the count is word 4; fits has already
  // matched the literal "within".
  step.name = w[2];
  if (Status s = frameName(step.name); !s) return s;
  size_t pixels = 0;
  if (!parseWholeNumber(w[4], pixels)) return Error{"'" + w[4] + "' is not a whole number of pixels"};
  step.tolerance = pixels;
  return Ok{};
}

Status readExpectVar(const std::vector<std::string>& w, ScenarioStep& step) {
  if (Status s = variable(w[2], step); !s) return s;
  return number(w[3], step.value);
}

Status readExpectEvent(const std::vector<std::string>& w, ScenarioStep& step) {
  // A whole number is taken as an event id, and only other words are looked up as model names. A
  // named event leaves eventId at 0.
  if (!parseWholeNumber(w[2], step.eventId)) {
    if (!host::isModelName(w[2])) return Error{"'" + w[2] + "' is not a key event (a name or a number)"};
    step.event = w[2];
  }
  if (!parseWholeNumber(w[3], step.eventValue)) return Error{"'" + w[3] + "' is not a 32-bit event value"};
  return Ok{};
}

// Used for "expect event none", whose words are all literals and so carry no value.
Status readNothing(const std::vector<std::string>&, ScenarioStep&) { return Ok{}; }

using K = ScenarioStep::Kind;
// Forms that share a verb differ in word count or in a literal word, so a line fits at most one
// form; the table order is the order help lists them in.
constexpr StepForm kSteps[] = {
    {K::HostModelFile, "host-model FILE", "host-model flaps.toml",
     "run with this host model file too (beside the script; before any other step)", readHostModel},
    {K::Set, "set VARIABLE VALUE", "set 318 -8000", "set a host variable, by token or name (set StripOffset -8000)",
     readSet},
    {K::Click, "click X Y", "click 20 120", "click at gauge pixel X (column), Y (row)", readClick},
    {K::Advance, "advance SECONDS", "advance 0.5", "let simulated seconds pass (frames run at 18 per second)",
     readAdvance},
    {K::AdvanceFrames, "advance N frames", "advance 9 frames", "let whole frames (1/18 s each) pass",
     readAdvanceFrames},
    {K::Target, "target POSITION", "target 8192",
     "where the first travelling variable (quandel's lever) goes, as its event puts it", readTarget},
    {K::Target, "target VARIABLE POSITION", "target LeverPosition 8192", "the same for a travelling variable named",
     readTarget},
    {K::Rate, "rate UNITS", "rate 0", "the first travelling variable's rate in units per second (0: at once)",
     readRate},
    {K::Rate, "rate VARIABLE UNITS", "rate LeverPosition 0", "the same for a travelling variable named", readRate},
    {K::Frame, "frame NAME", "frame lever-down", "write the current frame as DIR/NAME.png", readFrame},
    {K::ExpectVar, "expect var VARIABLE VALUE", "expect var 326 4096", "the host variable holds exactly this value",
     readExpectVar},
    {K::ExpectEvent, "expect event EVENT VALUE", "expect event SpeedBrakeSetEvent 4096",
     "the next key event not yet checked, by name or id", readExpectEvent},
    {K::ExpectNoEvent, "expect event none", "expect event none", "every key event sent has been checked",
     readNothing},
    {K::ExpectFrame, "expect frame NAME", "expect frame lever-down",
     "the current frame equals the golden picture NAME.png", readFrame},
    {K::ExpectFrame, "expect frame NAME within N", "expect frame lever-down within 20",
     "the same, allowing N differing pixels at this step",
     readFrameWithin},
};

bool literal(const std::string& word) {
  // Words starting with a lowercase letter are literals and the rest are value slots: in "advance
  // N frames", "advance" and "frames" are literals and N is a value.
  return !word.empty() && std::islower(static_cast<unsigned char>(word[0]));
}

// The words of a form that are written as they stand, up to its first value.
std::vector<std::string> leadingLiterals(const StepForm& form) {
  std::vector<std::string> out;
  // For "expect frame NAME within N" this yields {"expect", "frame"}: it stops at NAME, so the
  // later literal "within" is not included.
  for (const std::string& word : words(form.grammar)) {
    if (!literal(word)) break;
    out.push_back(word);
  }
  return out;
}

bool fits(const StepForm& form, const std::vector<std::string>& w) {
  const std::vector<std::string> grammar = words(form.grammar);
  // A line fits when it has the same word count and every literal matches; value slots accept any
  // word and leave checking to the read function. "advance 9 frames" fits "advance N frames",
  // while "advance 9" fits "advance SECONDS".
  if (grammar.size() != w.size()) return false;
  for (size_t i = 0; i < w.size(); ++i)
    if (literal(grammar[i]) && grammar[i] != w[i]) return false;
  return true;
}

// Reads one line that is neither blank nor a comment by the first form that
// fits it; a line no form fits is told how its step is written.
Result<ScenarioStep> parseStep(const std::vector<std::string>& w, ScenarioStep step) {
  for (const StepForm& form : kSteps)
    if (fits(form, w)) {
      step.kind = form.kind;
      // A failure in the read function of the fitting form is final; no other form is tried.
      if (Status s = form.read(w, step); !s) return s.error();
      return step;
    }
  // The forms whose leading words the line has (the most of them); failing
  // those, the forms of its first word.
  std::vector<const StepForm*> candidates;
  size_t longest = 0;
  // Example: "expect frame a b" fits no form. Only the two ExpectFrame forms have leading literals
  // "expect frame" that the line starts with, so both become candidates with longest 2.
  for (const StepForm& form : kSteps) {
    const std::vector<std::string> lead = leadingLiterals(form);
    if (lead.size() > w.size() || !std::equal(lead.begin(), lead.end(), w.begin())) continue;
    if (lead.size() > longest) candidates.clear();
    if (lead.size() < longest) continue;
    longest = lead.size();
    candidates.push_back(&form);
  }
  // Example: "expect nothing" matches no form's full leading literals, since every expect form has
  // at least two. The fallback takes all forms whose first word is "expect", and the message
  // quotes "expect".
  if (candidates.empty()) {
    longest = 1;
    for (const StepForm& form : kSteps)
      if (words(form.grammar)[0] == w[0]) candidates.push_back(&form);
  }
  if (candidates.empty()) {
    // Distinct first words in table order: host-model, set, click, advance, target, rate, frame,
    // expect.
    std::vector<std::string> verbs;
    std::string list;
    for (const StepForm& form : kSteps) {
      const std::string verb = words(form.grammar)[0];
      if (std::find(verbs.begin(), verbs.end(), verb) != verbs.end()) continue;
      verbs.push_back(verb);
      list += (list.size() ? ", " : "") + verb;
    }
    return Error{"unknown step '" + w[0] + "' (steps: " + list + ")"};
  }
  std::string said, forms;
  // Quotes only the first `longest` words the user wrote, the part the candidate forms share.
  for (size_t i = 0; i < longest; ++i) said += (i ? " " : "") + w[i];
  for (const StepForm* form : candidates)
    forms += (forms.empty() ? "" : " or ") + std::string(form->grammar) + " (e.g. " + std::string(form->example) + ")";
  return Error{"'" + said + "' is written " + forms};
}

}  // namespace

std::span<const StepForm> scenarioSteps() { return kSteps; }

// Returns the files in step order; parseScenario lets host-model steps stand only at the head of
// the script.
std::vector<std::string> Scenario::hostModels() const {
  std::vector<std::string> files;
  for (const ScenarioStep& step : steps)
    if (step.kind == ScenarioStep::HostModelFile) files.push_back(step.name);
  return files;
}

std::string stepLine(const ScenarioStep& step) {
  // A variable as the step gave it; a target or rate with none means the first travelling one.
  const std::string variable = !step.variable.empty() ? step.variable : std::to_string(step.token);
  const std::string travelling = step.variable.empty() && step.token == 0 ? "" : variable + " ";
  switch (step.kind) {
    case ScenarioStep::HostModelFile:
      return "host-model " + step.name;
    case ScenarioStep::Set:
      return "set " + variable + " " + formatNumber(step.value);
    case ScenarioStep::Click:
      return "click " + std::to_string(step.x) + " " + std::to_string(step.y);
    case ScenarioStep::Advance:
      return "advance " + formatNumber(step.value);
    case ScenarioStep::AdvanceFrames:
      return "advance " + std::to_string(step.frames) + " frames";
    case ScenarioStep::Target:
      return "target " + travelling + formatNumber(step.value);
    case ScenarioStep::Rate:
      return "rate " + travelling + formatNumber(step.value);
    case ScenarioStep::Frame:
      return "frame " + step.name;
    case ScenarioStep::ExpectVar:
      return "expect var " + variable + " " + formatNumber(step.value);
    case ScenarioStep::ExpectEvent:
      // A named event is written by its name; otherwise its id is written through hex.
      return "expect event " + (step.event.empty() ? hex(step.eventId) : step.event) + " " +
             std::to_string(step.eventValue);
    case ScenarioStep::ExpectNoEvent:
      return "expect event none";
    case ScenarioStep::ExpectFrame:
      // An engaged tolerance is written even when it is 0 ("within 0"); an empty optional writes
      // nothing.
      return "expect frame " + step.name + (step.tolerance ? " within " + std::to_string(*step.tolerance) : "");
  }
  // Reached only for a kind outside the enum. The line starts with '#', so reading it back skips
  // it as a comment.
  return "# a step of kind " + std::to_string(int(step.kind)) + " that has no line";
}

Result<Scenario> parseScenario(std::string_view text, const std::string& name) {
  // The limit applies to the whole text in bytes, before any splitting.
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
    // Every line counts, blank and comment lines included, so error positions match the file. A
    // final '\n' empties the text and adds no extra line.
    ++lineNumber;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    auto where = [&] { return name + ":" + std::to_string(lineNumber) + ": "; };
    // Only one CR before the LF is removed, which handles CR LF endings.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Characters, not bytes: UTF-8 continuation bytes do not count (and no
    // line of the limit's characters takes more than four bytes each).
    const size_t characters =
        size_t(std::count_if(line.begin(), line.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
    if (characters > kMaxScenarioLine || line.size() > 4 * kMaxScenarioLine)
      return Error{where() + "line longer than " + std::to_string(kMaxScenarioLine) + " characters"};
    if (line.find('\0') != std::string_view::npos) return Error{where() + "the line holds a NUL byte"};
    std::vector<std::string> w = words(line);
    // A line is a comment only when its first word starts with '#'. A '#' later in the line is
    // just another word, so "set 318 5 # x" has five words and fits no form.
    if (w.empty() || w[0][0] == '#') continue;
    ScenarioStep step;
    step.line = lineNumber;
    // step.text is rebuilt from the words, joined by single spaces.
    for (size_t i = 0; i < w.size(); ++i) step.text += (i ? " " : "") + w[i];
    Result<ScenarioStep> parsed = parseStep(w, step);
    if (!parsed) return Error{where() + parsed.error().message};
    // A host-model step is refused once any other kind of step has been kept; since each earlier
    // host-model step passed the same check, checking the last kept step covers all of them.
    if (parsed->kind == ScenarioStep::HostModelFile && !scenario.steps.empty() &&
        scenario.steps.back().kind != ScenarioStep::HostModelFile)
      return Error{where() + "host-model stands before every other step: the model is the session's from its start"};
    if (parsed->kind == ScenarioStep::Advance) simulated += parsed->value;
    if (parsed->kind == ScenarioStep::AdvanceFrames) simulated += parsed->frames / host::kFrameRate;
    // The total is checked after each advance, so the error names the line that crosses 86400
    // seconds.
    if (simulated > kMaxScenarioSeconds)
      return Error{where() + "the script's advances pass more than 24 hours (86400 s) of simulated time, "
                             "the most one script may run"};
    scenario.steps.push_back(std::move(*parsed));
  }
  return scenario;
}

}  // namespace gb::scenario
