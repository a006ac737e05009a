// quandel's own numbers in the host's records: the variable tokens its
// elements and bindings name and the key events its handlers send. The
// records' byte layout is the kit's (gaugebench/layout.h), the same for
// every gauge; it is brought in here under quandel::layout as well, which is
// where the bench still names it.
#pragma once

#include <stdint.h>

#include "gaugebench/layout.h"

namespace quandel::layout {

using namespace gaugebench::layout;

inline constexpr uint32_t kSpeedBrakeSetEvent = 0x000100FA;
inline constexpr uint32_t kSpeedBrakeArmToggleEvent = 0x0001013D;

inline constexpr uint32_t kStripScrollVariable = 318;  // also drives the pointer
inline constexpr uint32_t kArmFlagVariable = 324;
inline constexpr uint32_t kLeverPositionVariable = 326;

}  // namespace quandel::layout
