// A rectangle of gauge pixels: columns x to x + width - 1, rows y to
// y + height - 1.
#pragma once

namespace gb::panel {

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Box&) const = default;
};

Box intersect(const Box& a, const Box& b);

}  // namespace gb::panel
