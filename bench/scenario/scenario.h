// A plain-text scenario for a gauge, one step a line; the steps, their
// grammar and their help are the table `scenarioSteps()`. A '#' starts a
// comment line; blank lines are skipped. Parsing checks every line before
// anything runs, and every value by the one rule for values a user gives
// (host/variable_ranges.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace gb::scenario {

struct ScenarioStep {
  enum Kind { Set, Click, Advance, AdvanceFrames, Target, Rate, Frame, ExpectVar, ExpectEvent, ExpectNoEvent, ExpectFrame,
              HostModelFile };
  Kind kind = Set;
  size_t line = 0;   // 1-based
  std::string text;  // the line as written, trimmed
  uint32_t token = 0;       // Set, ExpectVar; Target, Rate: 0 for the first travelling variable
  std::string variable;     // the same given by name, as the session's host model resolves it
  double value = 0.0;       // Set, ExpectVar, Target, Rate; Advance: seconds
  uint32_t frames = 0;      // AdvanceFrames
  int x = 0, y = 0;         // Click
  std::string name;         // Frame, ExpectFrame; HostModelFile: the file as written
  std::optional<size_t> tolerance;  // ExpectFrame ... within N: differing pixels allowed
  uint32_t eventId = 0;     // ExpectEvent
  std::string event;        // ExpectEvent by name
  uint32_t eventValue = 0;  // ExpectEvent
};

struct Scenario {
  std::string name;  // the script's path, for messages
  std::vector<ScenarioStep> steps;
  // The host model files its `host-model` steps name, relative to the
  // script's folder, in order.
  std::vector<std::string> hostModels() const;
};

inline constexpr size_t kMaxScenarioBytes = 1 << 20;
inline constexpr size_t kMaxScenarioLine = 1024;
inline constexpr double kMaxAdvanceSeconds = 3600.0;
// All the simulated time one script may pass: a day, so that a run has an end.
inline constexpr double kMaxScenarioSeconds = 24 * 3600.0;
inline constexpr uint32_t kMaxAdvanceFrames = 3600 * 18;  // an hour of frames

// One form of a step, as the table of steps declares it.
struct StepForm {
  ScenarioStep::Kind kind;
  // Lowercase words are written as they stand; uppercase ones are values.
  std::string_view grammar;  // "advance N frames"
  std::string_view example;  // "advance 9 frames"
  std::string_view help;     // "let whole frames (1/18 s each) pass"
  // Reads the words of a line that has the grammar's shape into `step`.
  Status (*read)(const std::vector<std::string>& words, ScenarioStep& step);
};

// Every step a script may hold, in the order help lists them.
std::span<const StepForm> scenarioSteps();

// The step as a script line that reads back as the same step: the inverse
// of parsing, for scripts the bench writes (a viewer's recording).
std::string stepLine(const ScenarioStep& step);

// Errors read "NAME:LINE: what is wrong". A `host-model FILE` step stands
// before every other step: the model is the session's from its start. A line's length is counted
// without its line ending (LF or CR LF).
Result<Scenario> parseScenario(std::string_view text, const std::string& name);

}  // namespace gb::scenario
