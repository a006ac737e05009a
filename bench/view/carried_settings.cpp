#include "view/carried_settings.h"

namespace gb::view {

CarriedSettings CarriedSettings::of(panel::PanelSession& session) {
  return {session.host().variables(), session.model().rate(), session.model().target()};
}

void CarriedSettings::applyTo(panel::PanelSession& session) const {
  session.model().setRate(rate);
  for (const auto& [token, value] : variables)
    if (session.host().knowsVariable(token)) (void)session.setVariable(token, value);
  if (target) session.model().setTarget(*target);
}

}  // namespace gb::view
