// A plain-text scenario for a gauge, one step a line:
//
//   set 318 -8000                       set a host variable
//   click 20 120                        click at gauge pixel (x, y)
//   advance 0.5                         let simulated seconds pass
//   advance 9 frames                    let whole frames (1/18 s each) pass
//   target 8192                         where the lever position travels to
//   rate 0                              its travel rate, units per second (0: at once)
//   frame lever-down                    write the current frame as NAME.png
//   expect var 326 4096                 a host variable holds exactly this
//   expect event SpeedBrakeSetEvent 4096  the next unchecked key event
//   expect event none                   no key event is left unchecked
//   expect frame stowed                 the frame looks like the golden picture stowed.png
//   # a comment; blank lines are skipped
//
// Parsing checks every line before anything runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace gb::panel {

struct ScenarioStep {
  enum Kind { Set, Click, Advance, AdvanceFrames, Target, Rate, Frame, ExpectVar, ExpectEvent, ExpectNoEvent, ExpectFrame };
  Kind kind = Set;
  size_t line = 0;   // 1-based
  std::string text;  // the line as written, trimmed
  uint32_t token = 0;       // Set, ExpectVar
  double value = 0.0;       // Set, ExpectVar, Target, Rate; Advance: seconds
  uint32_t frames = 0;      // AdvanceFrames
  int x = 0, y = 0;         // Click
  std::string name;         // Frame, ExpectFrame
  uint32_t eventId = 0;     // ExpectEvent
  uint32_t eventValue = 0;  // ExpectEvent
};

struct Scenario {
  std::string name;  // the script's path, for messages
  std::vector<ScenarioStep> steps;
};

inline constexpr size_t kMaxScenarioBytes = 1 << 20;
inline constexpr size_t kMaxScenarioLine = 1024;
inline constexpr double kMaxAdvanceSeconds = 3600.0;
// All the simulated time one script may pass: a day, so that a run has an end.
inline constexpr double kMaxScenarioSeconds = 24 * 3600.0;
inline constexpr uint32_t kMaxAdvanceFrames = 3600 * 18;  // an hour of frames
inline constexpr double kMaxTravelRate = 1e7;              // units of 326 per second
inline constexpr double kMaxTarget = 1e9;

// Errors read "NAME:LINE: what is wrong". A line's length is counted
// without its line ending (LF or CR LF).
Result<Scenario> parseScenario(std::string_view text, const std::string& name);

}  // namespace gb::panel
