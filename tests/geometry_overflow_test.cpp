// Coordinates the module controls, at the ends of int: an element placed
// near INT_MAX and moved further, a mouse area there, and boxes whose far
// edge lies beyond int. Sums are taken in 64 bits and saturate, so nothing
// wraps to the other side of the gauge.
#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "host/element_placement.h"
#include "host/frame.h"
#include "host/mouse_layout.h"
#include "record_layout.h"
#include "render/compose.h"

namespace {

namespace layout = quandel::layout;
using gb::host::Box;

TEST(GeometryOverflow, ElementBoundsSaturate) {
  gb::host::ElementInfo slider;
  slider.kind = layout::kSlider;
  slider.x = 2147483392;
  slider.y = INT_MIN + 3;
  slider.xAxis = gb::host::AxisInfo{};
  slider.xAxis->scale = 1.0;
  slider.yAxis = gb::host::AxisInfo{};
  slider.yAxis->scale = 1.0;
  auto picture = std::make_shared<gb::host::Picture>(gb::host::Picture{0x1000, 2, 2, {1, 2, 3, 4}});
  const gb::host::ElementPlacement placed = gb::host::placeElement(slider, picture, nullptr, 1e6, -1e6);
  EXPECT_EQ(gb::host::elementBounds(placed), (Box{INT_MAX, INT_MIN, 2, 2}));

  // Composed, it lies far outside the gauge: the overflow view stops at its margin.
  gb::host::Frame frame{4, 4, {placed}};
  EXPECT_TRUE(gb::render::compose(frame, {}).ok());
  EXPECT_TRUE(gb::render::compose(frame, {.overflow = true}).ok());
}

TEST(GeometryOverflow, BoxesAtTheEndsOfInt) {
  struct Case {
    Box box;
    int x, y;
    bool inside;
  };
  const std::vector<Case> cases = {
      {{INT_MAX - 10, 0, 100, 10}, INT_MAX - 5, 5, true},
      {{INT_MAX - 10, 0, 100, 10}, INT_MAX - 11, 5, false},
      {{0, INT_MAX - 1, 5, INT_MAX}, 2, INT_MAX - 1, true},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, -5, -5, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.box.contains(c.x, c.y), c.inside) << c.box.x << "," << c.box.y << " " << c.x << "," << c.y;
  EXPECT_EQ(gb::host::intersect({INT_MAX - 10, 0, INT_MAX, 10}, {INT_MAX - 20, 0, 15, 10}),
            (Box{INT_MAX - 10, 0, 5, 10}));
}

TEST(GeometryOverflow, MouseAreasFarOutSaturate) {
  gb::host::MouseAreaInfo parent, child, end;
  parent.kind = layout::kParent;
  parent.x = INT_MAX - 5;
  parent.width = INT_MAX;
  parent.height = 10;
  child.kind = layout::kChild;
  child.x = 10;
  child.width = 3;
  child.height = 3;
  end.kind = layout::kEndOfList;
  auto mouse = gb::host::layoutMouseRecords({parent, child, end}, 0, Box{0, 0, 74, 178});
  ASSERT_TRUE(mouse.ok()) << mouse.error().message;
  ASSERT_EQ(mouse->children.size(), 1u);
  EXPECT_EQ(mouse->children[0].box.x, INT_MAX);
  EXPECT_EQ(gb::host::hitTest(*mouse, 0, 0), nullptr);
}

}  // namespace
