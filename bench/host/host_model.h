// The host's side as data: the simulator's systems, each a group of named
// variables and the key events that drive them, as a host model file gives
// them (host/host_model_reader.h). The bench's code knows only the kinds of
// action an event may have; every token, id, name and range is the model's.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/variable_ranges.h"
#include "support/result.h"

namespace gb::host {

struct ModelVariable {
  uint32_t token = 0;
  std::string name;  // "LeverPosition": what logs, errors and the viewer show beside the token
  std::string unit;
  std::optional<ValueRange> range;  // none: any finite value
  std::string description;
  std::string system;  // the group that holds it
};

// What the host does with a key event.
struct EventAction {
  enum Kind { Set, Toggle, Step, Travel };
  Kind kind = Set;
  uint32_t variable = 0;                // the token it changes
  double first = 0.0, second = 1.0;     // Toggle: the two values
  double step = 0.0;                    // Step: added each time (may be negative)
  double rate = 0.0;                    // Travel: units per second, 0 at once
};

struct ModelEvent {
  uint32_t id = 0;
  std::string name;  // "SpeedBrakeSetEvent"
  std::string description;
  EventAction action;
  std::string system;
};

// How a group attaches to a gauge: when the gauge's records name one of
// its variables (the default), or to every gauge.
enum class Attach { Named, Always };

struct ModelSystem {
  std::string name;
  Attach attach = Attach::Named;
  std::vector<uint32_t> variables;  // tokens, as the file lists them
  std::vector<uint32_t> events;     // ids
};

class HostModel {
 public:
  // The speed brake's model, shipped with the bench (models/speed-brake.toml).
  static const HostModel& builtIn();

  // Adds `other`'s systems; a system of the same name, a variable of the
  // same token and an event of the same id are replaced by other's. A name
  // that then stands for two tokens (or two ids) is refused.
  Status merge(const HostModel& other, const std::string& from);

  const std::vector<ModelSystem>& systems() const { return systems_; }
  const ModelVariable* variable(uint32_t token) const;
  const ModelEvent* event(uint32_t id) const;
  const ModelVariable* variableNamed(const std::string& name) const;
  const ModelEvent* eventNamed(const std::string& name) const;
  const std::map<uint32_t, ModelVariable>& variables() const { return variables_; }
  const std::map<uint32_t, ModelEvent>& events() const { return events_; }

  // The groups that attach to a gauge whose records name `named`.
  std::vector<const ModelSystem*> attachedTo(const std::set<uint32_t>& named) const;

  // "318 StripOffset", or "318" for a token the model does not name.
  std::string variableLabel(uint32_t token) const;
  // "SpeedBrakeSetEvent", or the id in hex for one the model does not name.
  std::string eventLabel(uint32_t id) const;
  // A token as a user writes it: a number, or a variable's name. An unknown
  // name is an error listing the names the model knows.
  Result<uint32_t> resolveVariable(const std::string& word) const;
  Result<uint32_t> resolveEvent(const std::string& word) const;

  // Used by the reader as it builds a model.
  void add(ModelSystem system, std::vector<ModelVariable> variables, std::vector<ModelEvent> events);

 private:
  void removeSystem(const std::string& name);

  std::vector<ModelSystem> systems_;
  std::map<uint32_t, ModelVariable> variables_;
  std::map<uint32_t, ModelEvent> events_;
};

// Whether `word` could be a name in a model: a letter, then letters, digits and '_'.
bool isModelName(const std::string& word);

}  // namespace gb::host
