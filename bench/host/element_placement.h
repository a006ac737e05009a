// Where an element of the chain stands in a frame and what of it shows,
// from its decoded record, its pictures and its axis values: a slider moves
// by value x scale, rounded to the nearest pixel; a moving strip shows
// through its window, `min` showing the strip's first row and `max` its last
// window-full, linear in between. Pure: no emulator, no module memory.
#pragma once

#include <cstdint>
#include <memory>

#include "host/box.h"
#include "host/picture.h"
#include "host/module_records.h"

namespace gb::host {

struct ElementPlacement {
  uint32_t address = 0;
  uint32_t kind = 0;
  uint32_t imageFlags = 0;
  int x = 0, y = 0;  // the element's place
  std::shared_ptr<const Picture> picture;
  std::shared_ptr<const Picture> window;  // moving images
  double xValue = 0.0, yValue = 0.0;      // axis values, callback results where there is one
  int dx = 0, dy = 0;                     // sliders: displacement in whole pixels
  int stripRow = 0;                       // moving images: strip row at the window's top
};

// `xValue` and `yValue` are the axes' values (unused for a static image).
ElementPlacement placeElement(const ElementInfo& element, std::shared_ptr<const Picture> picture,
                              std::shared_ptr<const Picture> window, double xValue, double yValue);

// The part of the gauge an element covers: a strip shows through its window.
// Empty for an element without a picture.
Box elementBounds(const ElementPlacement& placement);

}  // namespace gb::host
