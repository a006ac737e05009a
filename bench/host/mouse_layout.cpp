/*
 * Lays a mouse-area list out as boxes in gauge pixels and finds the area under a pixel.
 * layoutMouseAreas decodes the records from emulated memory and reads the picture's width and
 * height, then hands them to layoutMouseRecords. That function walks the records in list order
 * with at most one parent group open, places each child relative to the current parent and clips
 * it to the parent with intersect. hitTest scans the resulting children in list order.
 */
#include "host/mouse_layout.h"

#include <algorithm>

#include "gaugebench/layout.h"

namespace gb::host {

namespace layout = gaugebench::layout;

// Edges are summed in 64 bits so x + width cannot overflow int, and boxes that do not overlap give
// a zero width or height. Example: {0,0,10,10} and {5,5,10,10} give left 5, top 5, right 10 and
// bottom 10, so the result is {5,5,5,5}.
Box intersect(const Box& a, const Box& b) {
  const int64_t left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int64_t right = std::min(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
  const int64_t bottom = std::min(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
  return Box{int(left), int(top), saturatedCoordinate(std::max<int64_t>(0, right - left)),
             saturatedCoordinate(std::max<int64_t>(0, bottom - top))};
}

Result<MouseLayout> layoutMouseAreas(const machine::Engine& engine, uint32_t list,
                                     uint32_t pictureReference) {
  Result<std::vector<MouseAreaInfo>> records = decodeMouseAreas(engine, list);
  if (!records) return records.error();
  Result<uint32_t> width = engine.readU32(pictureReference);
  Result<uint32_t> height = engine.readU32(pictureReference + 4);
  if (!width || !height)
    return Error{"mouse list: the picture reference " + engine.describeAddress(pictureReference) +
                 " holds no extent"};
  // Each side is capped at 1 << 20 before the cast, so a huge 32-bit value cannot turn negative as
  // an int.
  const Box extent{0, 0, int(std::min<uint32_t>(*width, 1 << 20)), int(std::min<uint32_t>(*height, 1 << 20))};
  return layoutMouseRecords(*records, list, extent);
}

Result<MouseLayout> layoutMouseRecords(const std::vector<MouseAreaInfo>& records, uint32_t list, const Box& extent) {
  MouseLayout out;
  out.list = list;
  bool inGroup = false;
  for (size_t i = 0; i < records.size(); ++i) {
    const MouseAreaInfo& r = records[i];
    switch (r.kind) {
      case layout::kParent: {
        if (inGroup) return Error{"mouse list: parent record " + std::to_string(i) + " opens a group inside a group"};
        inGroup = true;
        // A zero-sized parent takes the picture's extent.
        Box box{r.x, r.y, r.width, r.height};
        // Only both sides zero counts: a parent of width 0 and height 5 keeps its own size.
        if (box.width == 0 && box.height == 0) box = Box{r.x, r.y, extent.width, extent.height};
        out.parent = box;
        break;
      }
      case layout::kChild: {
        if (!inGroup) return Error{"mouse list: child record " + std::to_string(i) + " stands outside a parent group"};
        Box box{saturatedCoordinate(int64_t(out.parent.x) + r.x), saturatedCoordinate(int64_t(out.parent.y) + r.y),
                r.width, r.height};
        out.children.push_back({i, r, intersect(box, out.parent)});
        break;
      }
      case layout::kEndOfParent:
        if (!inGroup) return Error{"mouse list: end-of-parent record " + std::to_string(i) + " closes no group"};
        inGroup = false;
        break;
      case layout::kEndOfList:
        // Records after the end-of-list record are never read, even when a group is still open.
        return out;
      default:
        return Error{"mouse list: record " + std::to_string(i) + " has unknown kind " + std::to_string(r.kind)};
    }
  }
  return out;
}

const ChildArea* hitTest(const MouseLayout& layout, int x, int y) {
  for (const ChildArea& child : layout.children)
    if (child.box.contains(x, y)) return &child;
  return nullptr;
}

}  // namespace gb::host
