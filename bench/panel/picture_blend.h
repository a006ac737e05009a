// Makes a picture ready to blend: its pixels in the byte order a frame holds
// them, and the runs of each row that are not pure black.
#pragma once

#include "panel/gauge_host.h"
#include "support/result.h"

namespace gb::panel {

// Fills `rgba`, `runs` and `rowRuns` from `rgb`; refuses a picture whose
// pixel count does not match its size.
Status readyToBlend(Picture& picture);

}  // namespace gb::panel
