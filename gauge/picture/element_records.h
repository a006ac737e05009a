// The gauge's element records, in drawing order (background, strip, lever
// handle, pointer), and the shared failure list. The record
// types are the kit's (gaugebench/elements.h).
#pragma once

#include "gaugebench/gauge.h"

namespace quandel {

using gaugebench::ElementHeader;
using gaugebench::FailureRecord;
using gaugebench::MovingImageElement;
using gaugebench::SliderElement;
using gaugebench::StaticImageElement;

extern StaticImageElement BackgroundElement;
extern MovingImageElement StripElement;
extern SliderElement HandleSlider;
extern SliderElement PointerSlider;
extern FailureRecord ElementFailures[3];

// Holds the address of the first element; GaugeHeader.elementList points here.
extern ElementHeader* ElementListHead;

}  // namespace quandel
