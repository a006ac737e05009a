// Builders for a gauge's records: each fills the fields the host expects and
// leaves the host's fields zero, and each is consteval, so a record that
// cannot work stops the build with the name of what is wrong (the name of a
// function in gaugebench::wrong, in the compiler's note) instead of faulting
// in the host. Records built here are copied into the gauge's own constinit
// variables, which stay writable: the host writes into them.
//
//   constinit GaugeHeaderRecord Header = gaugeHeader(Name, &ListHead, {.query = Query, ...});
//   using Chain = ElementChain<&Face, &Needle>;
//   constinit Chain NextLists = Chain::nextLists();
//   constinit StaticImageElement Face = staticImage({.resourceId = 0x100, .gauge = &Header,
//                                                    .nextList = NextLists.after<&Face>()});
//   constinit ElementHeader* ListHead = Chain::head();
//   constinit MouseAreaList<2> Areas = mouseAreaList({}, {{...}, {...}});
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "gaugebench/elements.h"
#include "gaugebench/gauge_header.h"
#include "gaugebench/layout.h"
#include "gaugebench/module_var.h"
#include "gaugebench/mouse_area.h"
#include "gaugebench/services.h"
#include "gaugebench/signatures.h"

namespace gaugebench {

// Never defined: a builder calls one only for a record that cannot work.
namespace wrong {
void gaugeHeaderWithoutName();
void gaugeHeaderWithoutElementList();
void gaugeRoutineIsNull();
void linkageWithoutGaugeHeader();
void moduleHookIsNull();
void elementWithoutBitmap();
void elementWithoutGaugeHeader();
void elementNotInTheChain();
void elementTwiceInTheChain();
void mouseAreaWithoutArea();
void mouseAreaOutsideItsParent();
}  // namespace wrong

// --- The boundary records ----------------------------------------------------

// The seven routines of a gauge header, all required: the host calls each.
struct GaugeRoutines {
  GaugeRoutine query;
  GaugeRoutineWithArgument install;
  GaugeRoutine initialize;
  GaugeRoutine update;
  GaugeRoutineWithArgument generate;
  GaugeRoutine draw;
  GaugeRoutine kill;
};

// `elementList` is where the gauge keeps the address of its first element.
consteval GaugeHeaderRecord gaugeHeader(const char* name, ElementHeader** elementList,
                                        const GaugeRoutines& r) {
  if (!name) wrong::gaugeHeaderWithoutName();
  if (!elementList) wrong::gaugeHeaderWithoutElementList();
  if (!r.query || !r.install || !r.initialize || !r.update || !r.generate || !r.draw || !r.kill)
    wrong::gaugeRoutineIsNull();
  return GaugeHeaderRecord{
      .formatNumber = layout::kGaugeHeaderFormat,
      .name = name,
      .elementList = elementList,
      .query = r.query,
      .install = r.install,
      .initialize = r.initialize,
      .update = r.update,
      .generate = r.generate,
      .draw = r.draw,
      .kill = r.kill,
      // The host's own fields, as it expects them at load.
      .hostFields = {0, 100, 0, 0, 0},
  };
}

consteval LinkageRecord linkage(GaugeHeaderRecord* gauge, ModuleHook init, ModuleHook deinit) {
  if (!gauge) wrong::linkageWithoutGaugeHeader();
  if (!init || !deinit) wrong::moduleHookIsNull();
  return LinkageRecord{
      .linkageId = layout::kLinkageId,
      .initHook = init,
      .deinitHook = deinit,
      .reserved = {},
      .gaugeHeaders = {gauge, nullptr},
  };
}

// The panel-services entry, its table address left for the host, then the end.
consteval ImportTableRecord importTable() {
  return ImportTableRecord{{{layout::kPanelServicesImportId, nullptr}, {0, nullptr}}};
}

// --- Variables and axes ------------------------------------------------------

// A binding of the host variable `token`; the host fills the rest.
consteval ModuleVar variable(uint32_t token) { return ModuleVar{token, 0, 0, 0.0, {}}; }

// A slider axis moved by `token`'s value (or by `callback`'s result), `scale`
// pixels per unit. An axis left as {} does not move.
consteval SliderAxis sliderAxis(uint32_t token, double scale, ValueCallback callback = nullptr) {
  return SliderAxis{.variable = variable(token), .callback = callback, .scale = scale};
}

// A moving image's axis: `min` shows the picture's first row (or column)
// through the window, `max` its last.
consteval MovingImageAxis movingImageAxis(uint32_t token, double min, double max,
                                          ValueCallback callback = nullptr) {
  return MovingImageAxis{.variable = variable(token), .callback = callback, .min = min, .max = max};
}

// --- Elements ----------------------------------------------------------------

// What the gauge sets in an element's header; the kind comes from the builder.
struct ElementPlacement {
  uint32_t resourceId = 0;  // the bitmap (a moving image's window is resourceId + 3)
  int32_t x = 0;
  int32_t y = 0;
  uint32_t imageFlags = 0;  // layout::kImageFlagTransparentBlack and the gauge's own bits
  GaugeHeaderRecord* gauge = nullptr;
  ElementHeader* const* nextList = nullptr;  // ElementChain::after, null for the last
  FailureRecord* failureList = nullptr;
};

consteval ElementHeader elementHeader(uint32_t kind, const ElementPlacement& p) {
  if (p.resourceId == 0) wrong::elementWithoutBitmap();
  if (!p.gauge) wrong::elementWithoutGaugeHeader();
  return ElementHeader{
      .kind = kind,
      .resourceId = p.resourceId,
      .x = p.x,
      .y = p.y,
      .hostWords = {},
      .gaugeHeader = p.gauge,
      .hostWord = 0,
      .nextList = p.nextList,
      .failureList = p.failureList,
      .imageFlags = p.imageFlags,
      .zeroWords = {},
  };
}

consteval StaticImageElement staticImage(const ElementPlacement& p) {
  return StaticImageElement{.header = elementHeader(layout::kStaticImage, p), .image = nullptr, .hostArea = {}};
}

consteval SliderElement slider(const ElementPlacement& p, const SliderAxis& xAxis, const SliderAxis& yAxis) {
  return SliderElement{.header = elementHeader(layout::kSlider, p),
                       .image = nullptr,
                       .xAxis = xAxis,
                       .yAxis = yAxis,
                       .hostArea = {}};
}

consteval MovingImageElement movingImage(const ElementPlacement& p, const MovingImageAxis& xAxis,
                                         const MovingImageAxis& yAxis) {
  return MovingImageElement{.header = elementHeader(layout::kMovingImage, p),
                            .image = nullptr,
                            .xAxis = xAxis,
                            .yAxis = yAxis,
                            .hostArea = {}};
}

// The drawing order of a gauge's elements, named once: the element
// variables, first to last. An object of the type holds the next lists the
// host follows (one per element but the last: the next element, then null);
// each element takes its own from after<&Element>(), and the list head is
// head(). The order is the host's drawing order: later elements are drawn
// over earlier ones.
template <auto*... Elements>
struct ElementChain {
  static constexpr size_t kCount = sizeof...(Elements);
  static_assert(kCount >= 2, "a chain of one element needs no next lists: give it a null nextList");

  ElementHeader* lists[kCount - 1][layout::kNextListEntries];

  static consteval ElementChain nextLists() {
    ElementHeader* const headers[] = {&Elements->header...};
    const void* const addresses[] = {Elements...};
    for (size_t i = 0; i < kCount; ++i)
      for (size_t j = i + 1; j < kCount; ++j)
        if (addresses[i] == addresses[j]) wrong::elementTwiceInTheChain();
    ElementChain chain{};
    for (size_t i = 0; i + 1 < kCount; ++i) {
      chain.lists[i][0] = headers[i + 1];
      chain.lists[i][1] = nullptr;
    }
    return chain;
  }

  static consteval ElementHeader* head() {
    ElementHeader* const headers[] = {&Elements->header...};
    return headers[0];
  }

  // The next list of `Element`: null for the last element.
  template <auto* Element>
  consteval ElementHeader* const* after() const {
    const void* const addresses[] = {Elements...};
    for (size_t i = 0; i < kCount; ++i)
      if (addresses[i] == Element) return i + 1 < kCount ? lists[i] : nullptr;
    wrong::elementNotInTheChain();
    return nullptr;
  }
};

// --- Mouse areas -------------------------------------------------------------

// Host cursor numbers are the host's; -1 asks for none.
inline constexpr int32_t kNoCursor = -1;

// The parent of a mouse-area list. Its box left zero takes the extent of the
// picture the list is installed with.
struct MouseParent {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t cursor = kNoCursor;
  uint32_t helpId = 0;
};

// One area that answers clicks; x and y are relative to the parent's box.
struct MouseChild {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t cursor = kNoCursor;
  uint32_t helpId = 0;
  uint32_t flags = 0;
  uint32_t eventId = 0;
  MouseHandler handler = nullptr;  // null: the area takes no clicks
  uint32_t userData = 0;
};

// A whole mouse-area list for `Children` areas: parent, children, end of
// parent, end of list. `areas` is what the mouse-list services take.
template <size_t Children>
struct MouseAreaList {
  MouseArea areas[Children + 3];
};

template <size_t Children>
consteval MouseAreaList<Children> mouseAreaList(const MouseParent& parent,
                                                const MouseChild (&children)[Children]) {
  const bool parentHasBox = parent.width != 0 || parent.height != 0;
  MouseAreaList<Children> list{};
  list.areas[0] = MouseArea{layout::kParent, parent.x, parent.y, parent.width, parent.height,
                            parent.cursor, parent.helpId, 0, 0, nullptr, 0};
  for (size_t i = 0; i < Children; ++i) {
    const MouseChild& c = children[i];
    if (c.width <= 0 || c.height <= 0) wrong::mouseAreaWithoutArea();
    if (c.x < 0 || c.y < 0 || (parentHasBox && (c.x + c.width > parent.width || c.y + c.height > parent.height)))
      wrong::mouseAreaOutsideItsParent();
    list.areas[i + 1] = MouseArea{layout::kChild, c.x, c.y, c.width, c.height, c.cursor,
                                  c.helpId, c.flags, c.eventId, c.handler, c.userData};
  }
  list.areas[Children + 1] = MouseArea{layout::kEndOfParent, 0, 0, 0, 0, kNoCursor, 0, 0, 0, nullptr, 0};
  list.areas[Children + 2] = MouseArea{layout::kEndOfList, 0, 0, 0, 0, kNoCursor, 0, 0, 0, nullptr, 0};
  return list;
}

}  // namespace gaugebench
