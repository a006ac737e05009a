// The values a user may give a session's host variables, a travelling
// variable's target and its rate: one rule for the command line, scenario
// scripts and the viewer. A variable's range comes from the host model or
// from the records that name it (a moving image's axis gives its min and
// max); a variable with no range takes any finite value, since what a gauge
// makes of any value is worth seeing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "support/result.h"

namespace gb::host {

struct ValueRange {
  double min = 0;
  double max = 0;
};

// A click's column and row, in gauge pixels: wide enough for any gauge and
// for clicks beside it.
inline constexpr int kMaxClickOffset = 4096;
// Units per second; 0 moves the variable at once.
inline constexpr ValueRange kTravelRateRange{0, 1e7};

// The range of a moving image's axis, whichever way round its min and max stand.
ValueRange axisRange(double min, double max);
// The smallest range holding both.
ValueRange joinRanges(const ValueRange& a, const ValueRange& b);

class HostModel;

// Each error is one line naming the value and its range. Every value a user
// gives a variable passes here once the session knows the variable: script
// steps, --set and the viewer's API. `label` is the variable as messages give
// it ("326 LeverPosition"); `range` empty: any finite value.
Status checkVariableValue(const std::string& label, double value, const std::optional<ValueRange>& range);
// The same for where a travelling variable is to go.
Status checkTravelTarget(const std::string& label, double target, const std::optional<ValueRange>& range);
// "unknown host variable token 999 (this gauge's variables: 318 StripOffset,
// 324 ArmFlag, 326 LeverPosition)": each with the model's name where it has one.
Error unknownVariable(uint32_t token, const std::map<uint32_t, double>& known, const HostModel* names = nullptr);
Status checkTravelRate(double unitsPerSecond);
Status checkClick(int64_t x, int64_t y);

}  // namespace gb::host
