// What a reload of the module keeps of the session it replaces: the host
// variables and each travelling variable's rate and target. A reset keeps nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "host/panel_session.h"

namespace gb::view {

struct CarriedSettings {
  std::map<uint32_t, double> variables;
  std::map<uint32_t, double> rates;    // by token; none: the model's
  std::map<uint32_t, double> targets;

  static CarriedSettings of(host::PanelSession& session);
  // The rates, on a freshly opened session before it starts.
  void applyBeforeStart(host::PanelSession& session) const;
  // The module names its variables as it starts: those it still has keep
  // their values, in their ranges, before the first frame; and the targets.
  void applyAfterStart(host::PanelSession& session) const;
};

}  // namespace gb::view
