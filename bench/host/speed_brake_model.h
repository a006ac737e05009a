// The simulator's side of the speed brake, as small as the gauge needs: the
// set event moves the lever-position target (within the lever's track) and
// variable 326 travels there at a fixed rate (or at once); the arm toggle
// flips variable 324 between 0 and 1. Variable 318 is the user's.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gb::host {

inline constexpr double kFrameRate = 18.0;  // frames per simulated second

// A moment of simulated time: whole frames since the session began, and the
// seconds since the last of them. Travel is measured in whole frames where it
// can be, so a lever arrives exactly on the frame its travel time ends.
struct PanelClock {
  uint64_t frames = 0;
  double sinceFrame = 0.0;
};

struct VariableChange {
  uint32_t token = 0;
  double before = 0.0;
  double after = 0.0;
};

class SpeedBrakeModel {
 public:
  // Full travel 0 to 16384 in about 1.5 s of simulated time.
  static constexpr double kDefaultRate = 16384.0 / 1.5;

  explicit SpeedBrakeModel(std::map<uint32_t, double>& variables) : variables_(variables) {}

  // Units of variable 326 per simulated second; 0 means instant. Changing
  // the rate or the target starts the travel afresh from where the lever is.
  void setRate(double unitsPerSecond);
  double rate() const { return rate_; }
  bool instant() const { return rate_ <= 0.0; }
  double target() const { return target_; }
  void setTarget(double target);

  // What the model made of a key event: whether it knows the event, and a
  // line for the log when it did not take the event as sent.
  struct Answer {
    bool known = false;
    std::string note;
  };
  // Applies one key event. A set event's value past the lever's track (0 to
  // 16382) sets the target at the track's end, and the answer says so.
  Answer apply(uint32_t eventId, uint32_t value, std::vector<VariableChange>& changes);
  // Moves the position toward the target as it stands at `now`: the travel's
  // start plus the rate times the time since, never past the target.
  void advanceTo(PanelClock now, std::vector<VariableChange>& changes);
  bool moving() const;

 private:
  void set(uint32_t token, double value, std::vector<VariableChange>& changes);
  void startTravel();

  std::map<uint32_t, double>& variables_;
  double rate_ = kDefaultRate;
  double target_ = 0.0;
  double from_ = 0.0;        // where the current travel started
  PanelClock travelStart_;   // and when
  PanelClock now_;
};

// "SpeedBrakeSetEvent", or the id in hex for events the bench has no name for.
std::string keyEventName(uint32_t eventId);
// The id of a known event name; false when the name is unknown.
bool keyEventId(const std::string& name, uint32_t& id);

}  // namespace gb::host
