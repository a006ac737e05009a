/*
 * Checks values a user gives against the ranges declared in variable_ranges.h and returns one-line
 * errors naming the value and the allowed range. A variable's value must belong to one of the
 * three modelled tokens and be finite. Tokens that have a settableRange must also fall inside it;
 * the token without one takes any finite value.
 */
#include "panel/variable_ranges.h"

#include <cmath>
#include <string>

#include "record_layout.h"
#include "support/number_text.h"

namespace gb::panel {

namespace layout = quandel::layout;

namespace {

bool within(const ValueRange& range, double value) {
  // Both bounds are inclusive, so 16382 passes for the lever and 16383 fails. Infinities and NaN
  // always fail.
  return std::isfinite(value) && value >= range.min && value <= range.max;
}

std::string rangeText(const ValueRange& range) {
  return "from " + formatNumber(range.min) + " to " + formatNumber(range.max);
}

}  // namespace

bool modelledVariable(uint64_t token) {
  return token == layout::kStripScrollVariable || token == layout::kArmFlagVariable ||
         token == layout::kLeverPositionVariable;
}

std::optional<ValueRange> settableRange(uint32_t token) {
  if (token == layout::kStripScrollVariable) return kStripScrollRange;
  if (token == layout::kLeverPositionVariable) return kLeverPositionRange;
  return std::nullopt;
}

// The 64-bit token lets the error report an out-of-range token as it was given. Narrowing to 32
// bits happens only after modelledVariable has accepted it.
Status checkVariableValue(uint64_t token, double value) {
  if (!modelledVariable(token))
    return Error{"unknown host variable token " + std::to_string(token) + " (the bench models 318, 324 and 326)"};
  if (!std::isfinite(value)) return Error{"variable " + std::to_string(token) + " takes finite values only"};
  std::optional<ValueRange> range = settableRange(uint32_t(token));
  if (range && !within(*range, value))
    return Error{"variable " + std::to_string(token) + " takes values " + rangeText(*range) + ", not " +
                 formatNumber(value)};
  return Ok{};
}

Status checkLeverTarget(double target) {
  if (!within(kLeverPositionRange, target))
    return Error{"the lever target lies " + rangeText(kLeverPositionRange) + " (variable 326's range), not " +
                 formatNumber(target)};
  return Ok{};
}

Status checkTravelRate(double unitsPerSecond) {
  if (!within(kTravelRateRange, unitsPerSecond))
    return Error{"the travel rate lies " + rangeText(kTravelRateRange) + " units per second (0: at once), not " +
                 formatNumber(unitsPerSecond)};
  return Ok{};
}

// Both coordinates must lie within ±kMaxClickOffset inclusive: (4096, -4096) passes, while (4097,
// 0) fails and names both numbers.
Status checkClick(int64_t x, int64_t y) {
  if (std::abs(x) <= kMaxClickOffset && std::abs(y) <= kMaxClickOffset) return Ok{};
  return Error{"a click's column and row lie from -" + std::to_string(kMaxClickOffset) + " to " +
               std::to_string(kMaxClickOffset) + ", not " + std::to_string(x) + ", " + std::to_string(y)};
}

}  // namespace gb::panel
