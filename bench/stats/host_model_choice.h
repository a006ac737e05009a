// The host model every measurement runs with: the built-in one, with the
// files of --host-model over it, chosen once when the program starts.
#pragma once

#include <memory>

#include "host/host_model.h"

namespace gb::stats {

void chooseHostModel(std::shared_ptr<const host::HostModel> model);
// Null until chosen: the hosts then take the built-in model.
const std::shared_ptr<const host::HostModel>& chosenHostModel();

}  // namespace gb::stats
