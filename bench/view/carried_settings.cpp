/*
 * Takes from a session about to be replaced its host variables and each travelling variable's rate
 * and target, and puts them on the new session in two steps: rates before it starts, variables and
 * targets after, each only where the new module still accepts them.
 */
#include "view/carried_settings.h"

namespace gb::view {

CarriedSettings CarriedSettings::of(host::PanelSession& session) {
  CarriedSettings carried{session.host().variables(), {}, {}};
  for (uint32_t token : session.model().travelling()) {
    carried.rates[token] = session.model().rate(token);
    carried.targets[token] = session.model().target(token);
  }
  return carried;
}

void CarriedSettings::applyBeforeStart(host::PanelSession& session) const {
  for (const auto& [token, rate] : rates)
    if (session.model().travels(token)) session.model().setRate(token, rate);
}

void CarriedSettings::applyAfterStart(host::PanelSession& session) const {
  // checkVariable and checkTarget drop tokens the new module no longer has or values now out of
  // range.
  for (const auto& [token, value] : variables)
    if (session.checkVariable(token, value)) (void)session.setVariable(token, value);
  for (const auto& [token, target] : targets)
    if (session.checkTarget(token, target)) session.model().setTarget(token, target);
}

}  // namespace gb::view
