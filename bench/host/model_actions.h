// The host model's actions on a gauge's variables: what the key events of
// the groups attached to the gauge do (set, toggle, step, or travel toward a
// target at a rate), and the travel that simulated time carries on. Which
// event does what is the model's (host/host_model.h); this is the how.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/host_model.h"
#include "support/result.h"

namespace gb::host {

// What the actions need of the host: its model, the groups attached to the
// gauge, and its variables with their ranges. GaugeHost is one.
class ModelHost {
 public:
  virtual ~ModelHost() = default;
  virtual const HostModel& model() const = 0;
  virtual const std::vector<const ModelSystem*>& attachedSystems() const = 0;
  // Grows as groups attach, so that a reader knows when to look again.
  virtual uint64_t attachGeneration() const = 0;
  virtual double variable(uint32_t token) const = 0;
  virtual void setVariable(uint32_t token, double value) = 0;
  virtual std::optional<ValueRange> variableRange(uint32_t token) const = 0;
};

inline constexpr double kFrameRate = 18.0;  // frames per simulated second

// A moment of simulated time: whole frames since the session began, and the
// seconds since the last of them. Travel is measured in whole frames where it
// can be, so a variable arrives exactly on the frame its travel time ends.
struct PanelClock {
  uint64_t frames = 0;
  double sinceFrame = 0.0;
};

struct VariableChange {
  uint32_t token = 0;
  double before = 0.0;
  double after = 0.0;
};

class ModelActions {
 public:
  explicit ModelActions(ModelHost& host) : host_(host) {}

  // What the model made of a key event: whether an attached group answers
  // it, and a line for the log when it did not take the value as sent.
  struct Answer {
    bool known = false;
    std::string note;
  };
  // Applies one key event. A value past its variable's range is clamped to
  // the range, and the answer says so.
  Answer apply(uint32_t eventId, uint32_t value, std::vector<VariableChange>& changes);
  // Moves each travelling variable toward its target as it stands at `now`:
  // the travel's start plus the rate times the time since, never past it.
  void advanceTo(PanelClock now, std::vector<VariableChange>& changes);
  bool moving() const;

  // The variables a travel event drives, in the model's order. The first is
  // the one a script's bare `target` and `rate` mean (quandel's lever).
  std::vector<uint32_t> travelling();
  std::optional<uint32_t> primaryTravel();
  bool travels(uint32_t token);
  // Units per simulated second; 0 means at once. Changing the rate or the
  // target starts the travel afresh from where the variable stands.
  void setRate(uint32_t token, double unitsPerSecond);
  double rate(uint32_t token);
  double target(uint32_t token);
  void setTarget(uint32_t token, double target);
  // The primary travel's rate and target; 0 when the gauge has none.
  double rate() { return primaryTravel() ? rate(*primaryTravel()) : 0.0; }
  double target() { return primaryTravel() ? target(*primaryTravel()) : 0.0; }
  // Before the gauge has a travelling variable, kept for the first one.
  void setRate(double unitsPerSecond);
  void setTarget(double value) {
    if (primaryTravel()) setTarget(*primaryTravel(), value);
  }

 private:
  struct Travel {
    double rate = 0.0;
    double target = 0.0;
    double from = 0.0;       // where the current travel started
    PanelClock start;        // and when
  };
  // Brings the travels up to the groups attached now (a group attaches as
  // the gauge names its variables, at load and at install).
  void sync();
  Travel& travel(uint32_t token);
  void set(uint32_t token, double value, std::vector<VariableChange>& changes);
  void startTravel(uint32_t token, Travel& t);
  double clamp(uint32_t token, double value) const;

  ModelHost& host_;
  uint64_t syncedGeneration_ = ~uint64_t(0);
  std::vector<uint32_t> order_;          // travelling variables, model order
  std::map<uint32_t, Travel> travels_;
  PanelClock now_;
  std::optional<double> pendingRate_;
};

}  // namespace gb::host
