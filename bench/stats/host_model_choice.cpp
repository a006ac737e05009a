/*
 * Holds the chosen host model in a function-local static shared pointer, which chooseHostModel
 * replaces and chosenHostModel returns by reference.
 */
#include "stats/host_model_choice.h"

namespace gb::stats {

namespace {
std::shared_ptr<const host::HostModel>& chosen() {
  static std::shared_ptr<const host::HostModel> model;
  return model;
}
}  // namespace

void chooseHostModel(std::shared_ptr<const host::HostModel> model) { chosen() = std::move(model); }
const std::shared_ptr<const host::HostModel>& chosenHostModel() { return chosen(); }

}  // namespace gb::stats
