// The mouse-area list laid out the way this host reads it: a parent group
// takes its extent from the background picture record that GaugeInstall
// handed over (width and height as 32-bit integers at the reference); each
// child box covers columns x to x + width - 1 and rows y to y + height - 1,
// relative to the parent, clipped to the parent's extent.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "machine/engine.h"
#include "host/box.h"
#include "host/module_records.h"
#include "support/result.h"

namespace gb::host {

struct ChildArea {
  size_t index = 0;  // position in the list
  MouseAreaInfo record;
  Box box;  // in gauge pixels, clipped to the parent
};

struct MouseLayout {
  uint32_t list = 0;
  Box parent;
  std::vector<ChildArea> children;
};

Result<MouseLayout> layoutMouseAreas(const machine::Engine& engine, uint32_t list,
                                     uint32_t pictureReference);

// The same from decoded records; `extent` is the background picture's,
// which a zero-sized parent takes.
Result<MouseLayout> layoutMouseRecords(const std::vector<MouseAreaInfo>& records, uint32_t list, const Box& extent);

// The first child, in list order, whose clipped box holds the pixel.
const ChildArea* hitTest(const MouseLayout& layout, int x, int y);

}  // namespace gb::host
