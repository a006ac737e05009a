/*
 * Holds the speed brake's host variables in a caller-owned map: apply turns key events into a new
 * lever target or a flipped arm flag, and advanceTo moves the lever toward the target as time
 * passes. All writes go through set, which records a change only when a value really changes.
 */
#include "host/speed_brake_model.h"

#include <algorithm>
#include <cmath>

#include "host/variable_ranges.h"
#include "record_layout.h"
#include "support/number_text.h"
#include "support/result.h"

namespace gb::host {

namespace layout = quandel::layout;

namespace {

struct NamedEvent {
  uint32_t id;
  const char* name;
};
constexpr NamedEvent kEvents[] = {
    {layout::kSpeedBrakeSetEvent, "SpeedBrakeSetEvent"},
    {layout::kSpeedBrakeArmToggleEvent, "SpeedBrakeArmToggleEvent"},
};

}  // namespace

// Unknown ids come back as hex rather than failing, so a log can always name the event.
std::string keyEventName(uint32_t eventId) {
  for (const NamedEvent& e : kEvents)
    if (e.id == eventId) return e.name;
  return hex(eventId);
}

bool keyEventId(const std::string& name, uint32_t& id) {
  for (const NamedEvent& e : kEvents)
    if (name == e.name) {
      id = e.id;
      return true;
    }
  return false;
}

void SpeedBrakeModel::set(uint32_t token, double value, std::vector<VariableChange>& changes) {
  // operator[] inserts a missing token at 0.0, so setting 0.0 on a new token records no change.
  double& variable = variables_[token];
  // The sign test makes -0.0 and 0.0 count as different values.
  if (variable == value && std::signbit(variable) == std::signbit(value)) return;
  changes.push_back({token, variable, value});
  variable = value;
}

void SpeedBrakeModel::startTravel() {
  // Travel is timed from now_, the time last passed to advanceTo, not from the moment of this
  // call.
  from_ = variables_[layout::kLeverPositionVariable];
  travelStart_ = now_;
}

void SpeedBrakeModel::setRate(double unitsPerSecond) {
  rate_ = unitsPerSecond;
  startTravel();
}

void SpeedBrakeModel::setTarget(double target) {
  target_ = target;
  startTravel();
}

SpeedBrakeModel::Answer SpeedBrakeModel::apply(uint32_t eventId, uint32_t value, std::vector<VariableChange>& changes) {
  if (eventId == layout::kSpeedBrakeSetEvent) {
    // The value is unsigned and the track starts at 0: only its end clamps.
    const double target = std::min(double(value), kLeverPositionRange.max);
    setTarget(target);
    if (instant()) set(layout::kLeverPositionVariable, target_, changes);
    if (target == double(value)) return {true, ""};
    return {true, "  target " + std::to_string(value) + " is past the lever's track (0 to " +
                      formatNumber(kLeverPositionRange.max) + "): clamped to " + formatNumber(target)};
  }
  if (eventId == layout::kSpeedBrakeArmToggleEvent) {
    // Any nonzero flag turns to 0; only exactly 0 turns to 1.
    double armed = variables_[layout::kArmFlagVariable];
    set(layout::kArmFlagVariable, armed == 0.0 ? 1.0 : 0.0, changes);
    return {true, ""};
  }
  return {false, ""};
}

bool SpeedBrakeModel::moving() const {
  // find, unlike operator[], leaves the map unchanged; a lever with no entry is not moving.
  auto it = variables_.find(layout::kLeverPositionVariable);
  return it != variables_.end() && it->second != target_;
}

void SpeedBrakeModel::advanceTo(PanelClock now, std::vector<VariableChange>& changes) {
  now_ = now;
  const double position = variables_[layout::kLeverPositionVariable];
  if (position == target_) return;
  if (instant()) {
    set(layout::kLeverPositionVariable, target_, changes);
    return;
  }
  // One product and one quotient over whole frames, instead of a sum of
  // steps, whose rounding would leave the lever a hair short of its target.
  const double wholeFrames = double(now.frames - travelStart_.frames);
  // At the default rate of 16384/1.5 units per second, 9 frames at 18 per second give 10922.67 * 9
  // / 18 = 5461.33 units.
  const double travelled = rate_ * wholeFrames / kFrameRate + rate_ * (now.sinceFrame - travelStart_.sinceFrame);
  const double distance = std::abs(target_ - from_);
  if (travelled <= 0.0) return;
  const double next = travelled >= distance ? target_ : from_ < target_ ? from_ + travelled : from_ - travelled;
  set(layout::kLeverPositionVariable, next, changes);
}

}  // namespace gb::host
