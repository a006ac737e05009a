/*
 * Keeps one travel record for each variable that a Travel event of an attached group drives, and
 * applies key events by setting, toggling, stepping or retargeting a variable within its range.
 * sync() rebuilds the set of travels only when the host's attach generation has moved, and every
 * public query calls it first, so groups that attach later are picked up. advanceTo stores the
 * clock that later travel starts use, and moves each travel from its start point by its rate times
 * the time elapsed. A change is appended to the caller's vector only when a variable's value
 * really differs.
 */
#include "host/model_actions.h"

#include <algorithm>
#include <cmath>

#include "support/number_text.h"

namespace gb::host {

// syncedGeneration_ starts as all ones, so the first call walks the attached systems unless the
// host reports that very generation.
void ModelActions::sync() {
  if (syncedGeneration_ == host_.attachGeneration()) return;
  syncedGeneration_ = host_.attachGeneration();
  const HostModel& model = host_.model();
  for (const ModelSystem* system : host_.attachedSystems())
    for (uint32_t id : system->events) {
      const ModelEvent* event = model.event(id);
      if (!event || event->action.kind != EventAction::Travel) continue;
      const uint32_t token = event->action.variable;
      // An existing travel is kept, so a re-sync never restarts a travel in progress, and a
      // variable driven by two events keeps the first event's rate.
      if (travels_.count(token)) continue;
      Travel t;
      t.rate = event->action.rate;
      // A rate set before any travel existed goes only to the first travel created, which becomes
      // the primary one.
      if (order_.empty() && pendingRate_) t.rate = *pendingRate_;
      // Target and start both equal the current value, so a new travel is at rest until it is
      // given a target.
      t.target = t.from = host_.variable(token);
      t.start = now_;
      order_.push_back(token);
      travels_.emplace(token, t);
    }
}

std::vector<uint32_t> ModelActions::travelling() {
  sync();
  return order_;
}

std::optional<uint32_t> ModelActions::primaryTravel() {
  sync();
  if (order_.empty()) return std::nullopt;
  return order_.front();
}

bool ModelActions::travels(uint32_t token) {
  sync();
  return travels_.count(token) != 0;
}

ModelActions::Travel& ModelActions::travel(uint32_t token) {
  sync();
  // operator[] gives a token without a travel a default one (rate 0, target 0) in the map, without
  // adding it to order_.
  return travels_[token];
}

void ModelActions::set(uint32_t token, double value, std::vector<VariableChange>& changes) {
  const double before = host_.variable(token);
  // == treats 0.0 and -0.0 as equal, so the sign check makes a change between them count as a
  // change.
  if (before == value && std::signbit(before) == std::signbit(value)) return;
  changes.push_back({token, before, value});
  host_.setVariable(token, value);
}

void ModelActions::startTravel(uint32_t token, Travel& t) {
  t.from = host_.variable(token);
  t.start = now_;
}

void ModelActions::setRate(double unitsPerSecond) {
  // With a primary travel the rate goes to it; otherwise the rate is held in pendingRate_ for sync
  // to give the first travel it creates.
  if (std::optional<uint32_t> primary = primaryTravel()) return setRate(*primary, unitsPerSecond);
  pendingRate_ = unitsPerSecond;
}

void ModelActions::setRate(uint32_t token, double unitsPerSecond) {
  Travel& t = travel(token);
  t.rate = unitsPerSecond;
  startTravel(token, t);
}

double ModelActions::rate(uint32_t token) { return travel(token).rate; }
double ModelActions::target(uint32_t token) { return travel(token).target; }

void ModelActions::setTarget(uint32_t token, double target) {
  Travel& t = travel(token);
  t.target = target;
  startTravel(token, t);
}

double ModelActions::clamp(uint32_t token, double value) const {
  const std::optional<ValueRange> range = host_.variableRange(token);
  // A variable with no range passes through unchanged.
  return range ? std::clamp(value, range->min, range->max) : value;
}

ModelActions::Answer ModelActions::apply(uint32_t eventId, uint32_t value, std::vector<VariableChange>& changes) {
  sync();
  const ModelEvent* event = host_.model().event(eventId);
  // Known is false both for an event the model lacks and for one whose system is not attached to
  // the gauge.
  if (!event) return {false, ""};
  const auto& attached = host_.attachedSystems();
  if (std::none_of(attached.begin(), attached.end(), [&](const ModelSystem* s) { return s->name == event->system; }))
    return {false, ""};
  const EventAction& action = event->action;
  const uint32_t token = action.variable;
  const double current = host_.variable(token);
  // The value a set or travel asks for, or where a step would go.
  double wanted = 0.0;
  switch (action.kind) {
    case EventAction::Toggle:
      set(token, current == action.first ? action.second : action.first, changes);
      return {true, ""};
    case EventAction::Set:
    case EventAction::Travel:
      wanted = double(value);  // the event's value is an unsigned 32-bit number
      break;
    case EventAction::Step:
      wanted = current + action.step;
      break;
  }
  // For example, in a range of 0 to 100, a step of 10 from 95 wants 105, and the result is 100.
  const double result = clamp(token, wanted);
  if (action.kind == EventAction::Travel) {
    Travel& t = travel(token);
    t.target = result;
    startTravel(token, t);
    // A rate of 0 or less means at once, so the variable is set now; otherwise advanceTo moves it
    // over later frames.
    if (t.rate <= 0.0) set(token, result, changes);
  } else {
    set(token, result, changes);
  }
  if (result == wanted) return {true, ""};
  // A range exists here, because clamp changes a value only when there is one.
  const ValueRange range = *host_.variableRange(token);
  const std::string what = action.kind == EventAction::Step ? "a step to " + formatNumber(wanted)
                           : action.kind == EventAction::Travel ? "target " + formatNumber(wanted)
                                                                : "value " + formatNumber(wanted);
  // For example: "  a step to 105 is past X's range (0 to 100): clamped to 100".
  return {true, "  " + what + " is past " + host_.model().variableLabel(token) + "'s range (" +
                    formatNumber(range.min) + " to " + formatNumber(range.max) + "): clamped to " + formatNumber(result)};
}

bool ModelActions::moving() const {
  // This checks every map entry, including any that travel() inserted outside order_.
  for (const auto& [token, t] : travels_)
    if (host_.variable(token) != t.target) return true;
  return false;
}

void ModelActions::advanceTo(PanelClock now, std::vector<VariableChange>& changes) {
  sync();
  now_ = now;
  for (uint32_t token : order_) {
    const Travel& t = travels_.at(token);
    const double position = host_.variable(token);
    if (position == t.target) continue;
    if (t.rate <= 0.0) {
      set(token, t.target, changes);
      continue;
    }
    // One product and one quotient over whole frames, instead of a sum of
    // steps, whose rounding would leave the variable a hair short of its target.
    const double wholeFrames = double(now.frames - t.start.frames);
    // For example, at rate 9 with the start on frame 10 and now on frame 28 (sinceFrame 0 for
    // both), travelled is 9 × 18 / 18 = 9 units.
    const double travelled = t.rate * wholeFrames / kFrameRate + t.rate * (now.sinceFrame - t.start.sinceFrame);
    const double distance = std::abs(t.target - t.from);
    // If no time has passed since the start, the variable is left where it is.
    if (travelled <= 0.0) continue;
    // For example, from 0 toward 10, a travel of 4 gives 4, and a travel of 12 lands exactly on
    // 10.
    const double next = travelled >= distance ? t.target : t.from < t.target ? t.from + travelled : t.from - travelled;
    set(token, next, changes);
  }
}

}  // namespace gb::host
