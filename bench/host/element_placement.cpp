#include "host/element_placement.h"

#include <algorithm>
#include <cmath>

#include "gaugebench/layout.h"

namespace gb::host {

namespace layout = gaugebench::layout;

namespace {

// Values far outside the gauge (or not numbers at all) still give a pixel.
int roundToPixel(double value) {
  if (!std::isfinite(value)) return 0;
  double clamped = std::clamp(value, -1.0e6, 1.0e6);
  return int(std::lround(clamped));
}

// The strip row at the window's top for `value` on an axis from min to max,
// over `travel` rows.
int stripRowFor(double value, double min, double max, int travel) {
  double t = (max == min || !std::isfinite(value)) ? 0.0 : (value - min) / (max - min);
  t = std::clamp(t, 0.0, 1.0);
  return std::max(0, roundToPixel(t * travel));
}

}  // namespace

ElementPlacement placeElement(const ElementInfo& element, std::shared_ptr<const Picture> picture,
                              std::shared_ptr<const Picture> window, double xValue, double yValue) {
  ElementPlacement p;
  p.address = element.address;
  p.kind = element.kind;
  p.imageFlags = element.imageFlags;
  p.x = element.x;
  p.y = element.y;
  p.picture = std::move(picture);
  p.window = std::move(window);
  if (element.kind == layout::kSlider) {
    p.xValue = xValue;
    p.yValue = yValue;
    if (element.xAxis) p.dx = roundToPixel(xValue * element.xAxis->scale);
    if (element.yAxis) p.dy = roundToPixel(yValue * element.yAxis->scale);
  } else if (element.kind == layout::kMovingImage) {
    p.xValue = xValue;
    p.yValue = yValue;
    // The strip scrolls vertically; its rows beyond one window-full are its travel.
    if (element.yAxis && p.picture && p.window)
      p.stripRow = stripRowFor(yValue, element.yAxis->min, element.yAxis->max, p.picture->height - p.window->height);
  }
  return p;
}

Box elementBounds(const ElementPlacement& e) {
  if (e.kind == layout::kMovingImage && e.window) return {e.x, e.y, e.window->width, e.window->height};
  if (e.picture)
    return {saturatedCoordinate(int64_t(e.x) + e.dx), saturatedCoordinate(int64_t(e.y) + e.dy), e.picture->width,
            e.picture->height};
  return {};
}

}  // namespace gb::host
