// A host for the model's actions without a module: variables in a map, and
// every group of a model attached, so that the actions can be driven frame
// by frame with nothing else running.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "host/host_model.h"
#include "host/model_actions.h"

namespace gb::test {

class MapHost : public host::ModelHost {
 public:
  explicit MapHost(std::map<uint32_t, double> values, const host::HostModel& model = host::HostModel::builtIn())
      : variables(std::move(values)), model_(model) {
    for (const host::ModelSystem& system : model_.systems()) attached_.push_back(&system);
  }
  const host::HostModel& model() const override { return model_; }
  const std::vector<const host::ModelSystem*>& attachedSystems() const override { return attached_; }
  uint64_t attachGeneration() const override { return attached_.size(); }
  double variable(uint32_t token) const override {
    auto it = variables.find(token);
    return it == variables.end() ? 0.0 : it->second;
  }
  void setVariable(uint32_t token, double value) override { variables[token] = value; }
  std::optional<host::ValueRange> variableRange(uint32_t token) const override {
    const host::ModelVariable* v = model_.variable(token);
    return v ? v->range : std::nullopt;
  }

  std::map<uint32_t, double> variables;

 private:
  const host::HostModel& model_;
  std::vector<const host::ModelSystem*> attached_;
};

}  // namespace gb::test
