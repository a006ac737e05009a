// What a reload of the module keeps of the session it replaces: the host
// variables and the lever model's rate and target. A reset keeps nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "host/panel_session.h"
#include "host/speed_brake_model.h"

namespace gb::view {

struct CarriedSettings {
  std::map<uint32_t, double> variables;
  double rate = host::SpeedBrakeModel::kDefaultRate;
  std::optional<double> target;

  static CarriedSettings of(host::PanelSession& session);
  // The lever's rate, on a freshly opened session before it starts.
  void applyBeforeStart(host::PanelSession& session) const;
  // The module names its variables as it starts: those it still has keep
  // their values, in their ranges, before the first frame; and the target.
  void applyAfterStart(host::PanelSession& session) const;
};

}  // namespace gb::view
