// One evaluated frame: where each element of the chain stands and what it
// shows, after the gauge's update and the host's value callbacks. The
// renderer composes pictures from it.
#pragma once

#include <vector>

#include "host/element_placement.h"

namespace gb::host {

struct Frame {
  int width = 0, height = 0;  // the gauge's extent: the first element's picture
  std::vector<ElementPlacement> elements;  // chain order
};

}  // namespace gb::host
