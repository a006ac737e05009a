// The mouse-area list: one parent group holding the three stacked click
// areas on the left of the gauge, and the handlers they name.
#pragma once

#include <stdint.h>

#include "gaugebench/gauge.h"

namespace quandel {

extern gaugebench::MouseAreaList<3> LeverMouseAreas;

// Click handlers. Both arguments are the host's and are ignored; the result
// is always 0.
int32_t __stdcall ArmToggle(uint32_t, uint32_t);
int32_t __stdcall LeverStepUp(uint32_t, uint32_t);
int32_t __stdcall LeverStepDown(uint32_t, uint32_t);

// The detent the gauge last sent, 0 to 4, and the position value of each.
inline constexpr uint32_t kDetentCount = 5;
extern uint32_t LeverDetent;
extern uint32_t DetentPositions[kDetentCount];

}  // namespace quandel
