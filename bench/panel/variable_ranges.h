// The values a user may give the variables the bench models, the lever's
// target and its travel rate: one rule for the command line, scenario
// scripts and the viewer. 318 moves the strip and the pointer over
// -16384..+16384, 326 is the lever position 0..16382; 324 takes any finite
// value, since what the handle's callback makes of values other than 0 and 1
// is worth seeing.
#pragma once

#include <cstdint>
#include <optional>

#include "support/result.h"

namespace gb::panel {

struct ValueRange {
  double min = 0;
  double max = 0;
};

inline constexpr ValueRange kStripScrollRange{-16384, 16384};
inline constexpr ValueRange kLeverPositionRange{0, 16382};
// A click's column and row, in gauge pixels: wide enough for any gauge and
// for clicks beside it.
inline constexpr int kMaxClickOffset = 4096;
// Units of 326 per second; 0 moves the lever at once.
inline constexpr ValueRange kTravelRateRange{0, 1e7};

// Whether the bench models `token` (318, 324, 326).
bool modelledVariable(uint64_t token);
// The range of a modelled variable; empty for one that takes any finite value.
std::optional<ValueRange> settableRange(uint32_t token);

// Each error is one line naming the value and its range. Every value a user
// gives passes here: script steps, --set and the viewer's API.
Status checkVariableValue(uint64_t token, double value);
Status checkLeverTarget(double target);
Status checkTravelRate(double unitsPerSecond);
Status checkClick(int64_t x, int64_t y);

}  // namespace gb::panel
