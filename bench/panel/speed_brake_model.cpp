/*
 * Models the speed brake as host variables kept in a map, together with a target position, and
 * names the two key events it answers. apply handles a key event: the set event moves the target,
 * and the arm toggle flips the arm flag. advance moves the lever position toward the target by
 * rate times seconds, or straight to it when instant() holds. Every change goes through set, which
 * appends the old and new values to the caller's list in order.
 */
#include "panel/speed_brake_model.h"

#include <cmath>

#include "record_layout.h"
#include "support/number_text.h"
#include "support/result.h"

namespace gb::panel {

namespace layout = quandel::layout;

namespace {

struct NamedEvent {
  uint32_t id;
  const char* name;
};
// Both lookups scan this table. keyEventName falls back to hex() of the id for events not listed
// here.
constexpr NamedEvent kEvents[] = {
    {layout::kSpeedBrakeSetEvent, "SpeedBrakeSetEvent"},
    {layout::kSpeedBrakeArmToggleEvent, "SpeedBrakeArmToggleEvent"},
};

}  // namespace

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
  // An unseen token starts at 0 through operator[], so setting it to 0 records nothing.
  double& variable = variables_[token];
  // 0 and -0 count as different values, so storing -0 over 0 is recorded. A NaN never equals
  // itself, so storing NaN is always recorded.
  if (variable == value && std::signbit(variable) == std::signbit(value)) return;
  changes.push_back({token, variable, value});
  variable = value;
}

// Returns false for an event the model does not know, leaving its state untouched.
bool SpeedBrakeModel::apply(uint32_t eventId, uint32_t value, std::vector<VariableChange>& changes) {
  if (eventId == layout::kSpeedBrakeSetEvent) {
    target_ = double(value);
    if (instant()) set(layout::kLeverPositionVariable, target_, changes);
    return true;
  }
  if (eventId == layout::kSpeedBrakeArmToggleEvent) {
    // Only exactly 0 turns into 1; any other value, 0.5 for instance, turns into 0.
    double armed = variables_[layout::kArmFlagVariable];
    set(layout::kArmFlagVariable, armed == 0.0 ? 1.0 : 0.0, changes);
    return true;
  }
  return false;
}

bool SpeedBrakeModel::moving() const {
  auto it = variables_.find(layout::kLeverPositionVariable);
  // False when the lever variable has never been created, even if target_ is non-zero.
  return it != variables_.end() && it->second != target_;
}

void SpeedBrakeModel::advance(double seconds, std::vector<VariableChange>& changes) {
  double position = variables_[layout::kLeverPositionVariable];
  if (position == target_ || seconds <= 0.0) return;
  if (instant()) {
    set(layout::kLeverPositionVariable, target_, changes);
    return;
  }
  // For example, position 0, target 8192, rate 4096 and 0.5 s give a step of 2048 and a next
  // position of 2048. With 3 s the step of 12288 is clamped to 8192.
  double step = rate_ * seconds;
  double next = position < target_ ? std::min(position + step, target_) : std::max(position - step, target_);
  set(layout::kLeverPositionVariable, next, changes);
}

}  // namespace gb::panel
