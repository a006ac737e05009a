// Placing an element from its decoded record and axis values: slider
// displacement, the strip row shown through a window, and the bounds an
// element covers. No emulator: records and pictures are made here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "host/element_placement.h"
#include "record_layout.h"

namespace layout = quandel::layout;
using gb::host::AxisInfo;
using gb::host::Box;
using gb::host::ElementInfo;
using gb::host::Picture;

namespace {

std::shared_ptr<const Picture> picture(int width, int height) {
  return std::make_shared<const Picture>(Picture{0x1000, width, height, {}});
}

ElementInfo slider(double xScale, double yScale) {
  ElementInfo e;
  e.kind = layout::kSlider;
  e.x = 9;
  e.y = 4;
  e.xAxis = AxisInfo{};
  e.xAxis->scale = xScale;
  e.yAxis = AxisInfo{};
  e.yAxis->scale = yScale;
  return e;
}

ElementInfo strip(double min, double max) {
  ElementInfo e;
  e.kind = layout::kMovingImage;
  e.x = 40;
  e.y = 20;
  e.xAxis = AxisInfo{};
  e.yAxis = AxisInfo{};
  e.yAxis->min = min;
  e.yAxis->max = max;
  return e;
}

TEST(ElementPlacement, SliderMovesByValueTimesScaleToTheNearestPixel) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double xValue, yValue, yScale;
    int dx, dy;
  };
  const Case cases[] = {
      {0, 0, 0.002155, 0, 0},
      {0, 4096, 0.002155, 0, 9},        // 8.83
      {0, 16382, 0.002155, 0, 35},      // 35.30
      {0, -8000, 0.002155, 0, -17},     // -17.24
      {0, 232.0, 0.002155, 0, 0},       // 0.49996 rounds down
      {0, 1.0, 0.5, 0, 1},              // halves round away from zero
      {0, -1.0, 0.5, 0, -1},
      {0, std::nan(""), 1.0, 0, 0},     // not a number: no movement
      {0, inf, 1.0, 0, 0},
      {0, 1e300, 1.0, 0, 1000000},      // clamped far outside the gauge
      {3, 0, 1.0, 3, 0},                // the x axis moves by its own value and scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.yValue) + " x " + std::to_string(c.yScale));
    auto p = gb::host::placeElement(slider(c.dx == 0 ? 0.0 : 1.0, c.yScale), picture(20, 60), nullptr, c.xValue,
                                     c.yValue);
    EXPECT_EQ(p.dx, c.dx);
    EXPECT_EQ(p.dy, c.dy);
    EXPECT_EQ(p.x, 9);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(p.stripRow, 0);
    EXPECT_EQ(gb::host::elementBounds(p), (Box{9 + c.dx, 4 + c.dy, 20, 60}));
  }
}

TEST(ElementPlacement, StripShowsMinAtItsTopAndMaxAtItsLastWindowFull) {
  // A strip of 4000 rows behind a window of 39: 3961 rows of travel.
  struct Case {
    double value, min, max;
    int row;
  };
  const Case cases[] = {
      {-16384, -16384, 16384, 0},
      {16384, -16384, 16384, 3961},
      {0, -16384, 16384, 1981},      // 1980.5 rounds up
      {-8000, -16384, 16384, 1013},  // 1013.46
      {-20000, -16384, 16384, 0},    // below min: clamped
      {20000, -16384, 16384, 3961},  // above max: clamped
      {16384, 16384, -16384, 0},     // a reversed axis runs the other way
      {5, 7, 7, 0},                  // no range: the top
      {std::nan(""), -16384, 16384, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " on " + std::to_string(c.min) + ".." + std::to_string(c.max));
    auto p = gb::host::placeElement(strip(c.min, c.max), picture(30, 4000), picture(30, 39), 0.0, c.value);
    EXPECT_EQ(p.stripRow, c.row);
    EXPECT_EQ(p.dx, 0);
    EXPECT_EQ(p.dy, 0);
    if (!std::isnan(c.value)) EXPECT_EQ(p.yValue, c.value) << "the value is kept for the viewer";
    EXPECT_EQ(gb::host::elementBounds(p), (Box{40, 20, 30, 39})) << "the strip covers only its window";
  }
}

TEST(ElementPlacement, StripShorterThanItsWindowStaysAtItsTop) {
  auto p = gb::host::placeElement(strip(0, 1), picture(30, 20), picture(30, 39), 0.0, 1.0);
  EXPECT_EQ(p.stripRow, 0);
}

TEST(ElementPlacement, StaticImageStandsAtItsPlace) {
  ElementInfo e;
  e.kind = layout::kStaticImage;
  e.x = -3;
  e.y = 5;
  e.imageFlags = layout::kImageFlagTransparentBlack;
  auto p = gb::host::placeElement(e, picture(74, 178), nullptr, 100.0, 100.0);
  EXPECT_EQ(p.dx, 0);
  EXPECT_EQ(p.dy, 0);
  EXPECT_EQ(p.imageFlags, layout::kImageFlagTransparentBlack);
  EXPECT_EQ(gb::host::elementBounds(p), (Box{-3, 5, 74, 178}));
  EXPECT_EQ(gb::host::elementBounds(gb::host::placeElement(e, nullptr, nullptr, 0, 0)), Box{})
      << "no picture, no bounds";
}

}  // namespace
