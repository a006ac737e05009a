// MouseArea: one record of a mouse-area list. A list is a parent record (its
// box; a zero box takes the extent of the picture handed to the list's
// install), the child areas that answer clicks (boxes relative to the
// parent's), an end-of-parent record and an end-of-list record.
// gaugebench/builders.h writes such a list from its children.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "gaugebench/layout.h"
#include "gaugebench/signatures.h"

namespace gaugebench {

#pragma pack(push, 4)
struct MouseArea {
  uint32_t kind;  // layout::MouseAreaKind
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t cursor;
  uint32_t helpId;
  uint32_t flags;
  uint32_t eventId;
  MouseHandler handler;  // null: the area takes no clicks
  uint32_t userData;
};
#pragma pack(pop)

static_assert(sizeof(MouseArea) == layout::MouseArea::size);
static_assert(offsetof(MouseArea, kind) == layout::MouseArea::kind);
static_assert(offsetof(MouseArea, x) == layout::MouseArea::x);
static_assert(offsetof(MouseArea, y) == layout::MouseArea::y);
static_assert(offsetof(MouseArea, width) == layout::MouseArea::width);
static_assert(offsetof(MouseArea, height) == layout::MouseArea::height);
static_assert(offsetof(MouseArea, cursor) == layout::MouseArea::cursor);
static_assert(offsetof(MouseArea, helpId) == layout::MouseArea::helpId);
static_assert(offsetof(MouseArea, flags) == layout::MouseArea::flags);
static_assert(offsetof(MouseArea, eventId) == layout::MouseArea::eventId);
static_assert(offsetof(MouseArea, handler) == layout::MouseArea::handler);
static_assert(offsetof(MouseArea, userData) == layout::MouseArea::userData);

}  // namespace gaugebench
