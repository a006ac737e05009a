// A rectangle of gauge pixels: columns x to x + width - 1, rows y to
// y + height - 1.
// Its corners come from module records and variables: sums of them are
// taken in 64 bits and a coordinate stored is saturated to int.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

namespace gb::host {

// A 64-bit coordinate (a sum of two ints) saturated to the range of int.
inline int saturatedCoordinate(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const {
    return px >= x && py >= y && int64_t(px) < int64_t(x) + width && int64_t(py) < int64_t(y) + height;
  }
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Box&) const = default;
};

Box intersect(const Box& a, const Box& b);

}  // namespace gb::host
