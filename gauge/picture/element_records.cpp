// The four element records of the gauge, their next lists and the shared
// failure list. Every field the module does not set is zero.
#include "picture/element_records.h"

#include "lever/arm_flag.h"
#include "module/linkage.h"

namespace quandel {
namespace {

using gaugebench::movingImageAxis;
using gaugebench::sliderAxis;

constexpr uint32_t kBackgroundBitmap = 0x1000;
constexpr uint32_t kHandleBitmap = 0x2000;
constexpr uint32_t kPointerBitmap = 0x4000;
constexpr uint32_t kStripBitmap = 0x4500;

// Pixels of slider travel per unit of the axis value.
constexpr double kSliderScale = 0.002155;

// Movement bits beside the transparent-black bit: 0x2 on every moving
// element, 0x4 on the pointer alone.
constexpr uint32_t kMoving = 0x2;
constexpr uint32_t kPointer = 0x4;
constexpr uint32_t kTransparent = layout::kImageFlagTransparentBlack;

}  // namespace

// Next lists: one element address, then null. Three arrays of their own
// rather than a gaugebench::ElementChain: the compiler places records in an
// order of its own, and these are where quandel.gau has always had them.
constinit ElementHeader* BackgroundNext[layout::kNextListEntries] = {&StripElement.header, nullptr};
constinit ElementHeader* StripNext[layout::kNextListEntries] = {&HandleSlider.header, nullptr};
constinit ElementHeader* HandleNext[layout::kNextListEntries] = {&PointerSlider.header, nullptr};

constinit FailureRecord ElementFailures[3] = {{2, 0}, {0, 0}, {0, 0}};

constinit StaticImageElement BackgroundElement = gaugebench::staticImage({
    .resourceId = kBackgroundBitmap,
    .imageFlags = kTransparent,
    .gauge = &GaugeHeader,
    .nextList = BackgroundNext,
});

constinit MovingImageElement StripElement = gaugebench::movingImage(
    {
        .resourceId = kStripBitmap,
        .imageFlags = kTransparent | kMoving,
        .gauge = &GaugeHeader,
        .nextList = StripNext,
        .failureList = ElementFailures,
    },
    {}, movingImageAxis(layout::kStripScrollVariable, 16384.0, -16384.0));

constinit SliderElement HandleSlider = gaugebench::slider(
    {
        .resourceId = kHandleBitmap,
        .x = 9,
        .imageFlags = kTransparent | kMoving,
        .gauge = &GaugeHeader,
        .nextList = HandleNext,
        .failureList = ElementFailures,
    },
    {}, sliderAxis(layout::kLeverPositionVariable, kSliderScale, HandlePositionCallback));

constinit SliderElement PointerSlider = gaugebench::slider(
    {
        .resourceId = kPointerBitmap,
        .x = 46,
        .y = 130,
        .imageFlags = kTransparent | kMoving | kPointer,
        .gauge = &GaugeHeader,
        .failureList = ElementFailures,
    },
    {}, sliderAxis(layout::kStripScrollVariable, kSliderScale));

constinit ElementHeader* ElementListHead = &BackgroundElement.header;

}  // namespace quandel
