// The element records the host draws from: the header every element starts
// with, the three element kinds, their axis blocks and the failure list. The
// gauge sets the kind, the bitmap, the place, the links and the axes; the
// host owns the fields named host*, and stores its picture record into
// `image` when it installs the element list.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "gaugebench/layout.h"
#include "gaugebench/module_var.h"
#include "gaugebench/signatures.h"

namespace gaugebench {

struct GaugeHeaderRecord;

#pragma pack(push, 4)
struct FailureRecord {
  uint32_t key;  // 0 ends a list
  uint32_t action;
};

struct ElementHeader {
  uint32_t kind;        // layout::ElementKind
  uint32_t resourceId;  // the element's bitmap
  int32_t x;
  int32_t y;
  uint32_t hostWords[layout::ElementHeader::hostWordCount];
  GaugeHeaderRecord* gaugeHeader;
  uint32_t hostWord;
  ElementHeader* const* nextList;  // the elements drawn after this one, ended by null
  FailureRecord* failureList;
  uint32_t imageFlags;  // layout::kImageFlagTransparentBlack and the gauge's own bits
  uint32_t zeroWords[layout::ElementHeader::zeroWordCount];
};

struct SliderAxis {
  ModuleVar variable;
  ValueCallback callback;  // null: the variable's value moves the slider
  double scale;            // pixels per unit of the axis value
};

struct MovingImageAxis {
  ModuleVar variable;
  ValueCallback callback;
  double min;  // the value that shows the picture's first row (or column)
  double max;  // the value that shows its last
};

struct StaticImageElement {
  ElementHeader header;
  void* image;  // the host's record of the loaded bitmap
  uint32_t hostArea[layout::StaticImageElement::hostAreaWords];
};

struct SliderElement {
  ElementHeader header;
  void* image;
  SliderAxis xAxis;
  SliderAxis yAxis;
  uint32_t hostArea[layout::SliderElement::hostAreaWords];
};

struct MovingImageElement {
  ElementHeader header;
  void* image;
  MovingImageAxis xAxis;
  MovingImageAxis yAxis;
  uint32_t hostArea[layout::MovingImageElement::hostAreaWords];
};
#pragma pack(pop)

static_assert(sizeof(void*) == 4, "gauge records are 32-bit: build with the gauge toolchain");

static_assert(sizeof(FailureRecord) == layout::FailureRecord::size);
static_assert(offsetof(FailureRecord, key) == layout::FailureRecord::key);
static_assert(offsetof(FailureRecord, action) == layout::FailureRecord::action);

static_assert(sizeof(ElementHeader) == layout::ElementHeader::size);
static_assert(offsetof(ElementHeader, kind) == layout::ElementHeader::kind);
static_assert(offsetof(ElementHeader, resourceId) == layout::ElementHeader::resourceId);
static_assert(offsetof(ElementHeader, x) == layout::ElementHeader::x);
static_assert(offsetof(ElementHeader, y) == layout::ElementHeader::y);
static_assert(offsetof(ElementHeader, hostWords) == layout::ElementHeader::hostWords);
static_assert(offsetof(ElementHeader, gaugeHeader) == layout::ElementHeader::gaugeHeader);
static_assert(offsetof(ElementHeader, hostWord) == layout::ElementHeader::hostWord);
static_assert(offsetof(ElementHeader, nextList) == layout::ElementHeader::nextList);
static_assert(offsetof(ElementHeader, failureList) == layout::ElementHeader::failureList);
static_assert(offsetof(ElementHeader, imageFlags) == layout::ElementHeader::imageFlags);
static_assert(offsetof(ElementHeader, zeroWords) == layout::ElementHeader::zeroWords);

static_assert(sizeof(SliderAxis) == layout::SliderAxis::size);
static_assert(offsetof(SliderAxis, variable) == layout::SliderAxis::variable);
static_assert(offsetof(SliderAxis, callback) == layout::SliderAxis::callback);
static_assert(offsetof(SliderAxis, scale) == layout::SliderAxis::scale);

static_assert(sizeof(MovingImageAxis) == layout::MovingImageAxis::size);
static_assert(offsetof(MovingImageAxis, variable) == layout::MovingImageAxis::variable);
static_assert(offsetof(MovingImageAxis, callback) == layout::MovingImageAxis::callback);
static_assert(offsetof(MovingImageAxis, min) == layout::MovingImageAxis::min);
static_assert(offsetof(MovingImageAxis, max) == layout::MovingImageAxis::max);

static_assert(sizeof(StaticImageElement) == layout::StaticImageElement::size);
static_assert(offsetof(StaticImageElement, header) == 0);
static_assert(offsetof(StaticImageElement, image) == layout::StaticImageElement::image);
static_assert(offsetof(StaticImageElement, hostArea) == layout::StaticImageElement::hostArea);

static_assert(sizeof(SliderElement) == layout::SliderElement::size);
static_assert(offsetof(SliderElement, header) == 0);
static_assert(offsetof(SliderElement, image) == layout::SliderElement::image);
static_assert(offsetof(SliderElement, xAxis) == layout::SliderElement::xAxis);
static_assert(offsetof(SliderElement, yAxis) == layout::SliderElement::yAxis);
static_assert(offsetof(SliderElement, hostArea) == layout::SliderElement::hostArea);

static_assert(sizeof(MovingImageElement) == layout::MovingImageElement::size);
static_assert(offsetof(MovingImageElement, header) == 0);
static_assert(offsetof(MovingImageElement, image) == layout::MovingImageElement::image);
static_assert(offsetof(MovingImageElement, xAxis) == layout::MovingImageElement::xAxis);
static_assert(offsetof(MovingImageElement, yAxis) == layout::MovingImageElement::yAxis);
static_assert(offsetof(MovingImageElement, hostArea) == layout::MovingImageElement::hostArea);

}  // namespace gaugebench
