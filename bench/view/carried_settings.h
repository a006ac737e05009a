// What a reload of the module keeps of the session it replaces: the host
// variables and the lever model's rate and target. A reset keeps nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "panel/panel_session.h"
#include "panel/speed_brake_model.h"

namespace gb::view {

struct CarriedSettings {
  std::map<uint32_t, double> variables;
  double rate = panel::SpeedBrakeModel::kDefaultRate;
  std::optional<double> target;

  static CarriedSettings of(panel::PanelSession& session);
  // Sets them on a freshly opened session, before it starts; variables the
  // new module does not know are left out.
  void applyTo(panel::PanelSession& session) const;
};

}  // namespace gb::view
