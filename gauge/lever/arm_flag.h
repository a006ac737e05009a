// The arm-flag binding and the callback that parks the handle at the armed
// mark while the speed brake is armed and stowed.
#pragma once

#include "gaugebench/gauge.h"

namespace quandel {

using gaugebench::ModuleVar;

extern ModuleVar ArmFlagVar;

double __stdcall HandlePositionCallback(const ModuleVar* position);

}  // namespace quandel
