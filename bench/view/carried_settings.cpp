#include "view/carried_settings.h"

namespace gb::view {

CarriedSettings CarriedSettings::of(host::PanelSession& session) {
  return {session.host().variables(), session.model().rate(), session.model().target()};
}

void CarriedSettings::applyBeforeStart(host::PanelSession& session) const { session.model().setRate(rate); }

void CarriedSettings::applyAfterStart(host::PanelSession& session) const {
  for (const auto& [token, value] : variables)
    if (session.checkVariable(token, value)) (void)session.setVariable(token, value);
  if (target) session.model().setTarget(*target);
}

}  // namespace gb::view
