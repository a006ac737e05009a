/*
 * Checks user-given variable values, travel targets, rates and click offsets against their ranges,
 * each failing with a one-line message that prints the bounds through formatNumber.
 */
#include "host/variable_ranges.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/host_model.h"
#include "support/number_text.h"

namespace gb::host {


namespace {

// isfinite comes first so NaN and infinities fail even against the widest range.
bool within(const ValueRange& range, double value) {
  return std::isfinite(value) && value >= range.min && value <= range.max;
}

std::string rangeText(const ValueRange& range) {
  return "from " + formatNumber(range.min) + " to " + formatNumber(range.max);
}

}  // namespace

// axisRange(100, -20) gives {-20, 100}.
ValueRange axisRange(double min, double max) { return {std::min(min, max), std::max(min, max)}; }

// {0, 10} and {5, 20} give {0, 20}; any gap between the two is taken in.
ValueRange joinRanges(const ValueRange& a, const ValueRange& b) {
  return {std::min(a.min, b.min), std::max(a.max, b.max)};
}

Status checkVariableValue(const std::string& label, double value, const std::optional<ValueRange>& range) {
  // Finiteness is checked before the range so a variable with no range still refuses NaN and
  // infinities, with its own message.
  if (!std::isfinite(value)) return Error{"variable " + label + " takes finite values only"};
  if (range && !within(*range, value))
    return Error{"variable " + label + " takes values " + rangeText(*range) + ", not " + formatNumber(value)};
  return Ok{};
}

Status checkTravelTarget(const std::string& label, double target, const std::optional<ValueRange>& range) {
  if (!std::isfinite(target)) return Error{"the target of " + label + " must be a finite number"};
  if (range && !within(*range, target))
    return Error{"the target of " + label + " lies " + rangeText(*range) + ", not " + formatNumber(target)};
  return Ok{};
}

Error unknownVariable(uint32_t token, const std::map<uint32_t, double>& known, const HostModel* model) {
  // A gauge may name many: the line names the first few.
  constexpr size_t kNamed = 16;
  std::string names;
  size_t named = 0;
  // std::map iterates in ascending token order, so the named tokens are the lowest ones.
  for (const auto& [knownToken, value] : known) {
    if (named++ == kNamed) break;
    names += (names.empty() ? "" : ", ") + (model ? model->variableLabel(knownToken) : std::to_string(knownToken));
  }
  // With 20 known tokens: 16 names, then " and 4 more".
  if (known.size() > kNamed) names += " and " + std::to_string(known.size() - kNamed) + " more";
  return Error{"unknown host variable token " + (model ? model->variableLabel(token) : std::to_string(token)) + " (this gauge's variables: " + names + ")"};
}

Status checkTravelRate(double unitsPerSecond) {
  // 0 lies inside kTravelRateRange and means the variable moves at once.
  if (!within(kTravelRateRange, unitsPerSecond))
    return Error{"the travel rate lies " + rangeText(kTravelRateRange) + " units per second (0: at once), not " +
                 formatNumber(unitsPerSecond)};
  return Ok{};
}

Status checkClick(int64_t x, int64_t y) {
  // Both bounds are inclusive: 4096 passes, 4097 fails.
  if (std::abs(x) <= kMaxClickOffset && std::abs(y) <= kMaxClickOffset) return Ok{};
  return Error{"a click's column and row lie from -" + std::to_string(kMaxClickOffset) + " to " +
               std::to_string(kMaxClickOffset) + ", not " + std::to_string(x) + ", " + std::to_string(y)};
}

}  // namespace gb::host
