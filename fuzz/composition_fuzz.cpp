// Composition on hostile geometry: element records (kind, place, image
// flags, axis scale and range), the axis values the variables and callbacks
// give, the pictures' sizes and the mouse-area records, all from the input,
// go through placement, the frame's composition (plain and overflow) and the
// mouse layout with its hit test. Sums of module-controlled coordinates
// must neither overflow nor draw outside the canvas.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/element_placement.h"
#include "host/frame.h"
#include "host/mouse_layout.h"
#include "gaugebench/layout.h"
#include "render/compose.h"
#include "render/overlay.h"

namespace {

namespace layout = gaugebench::layout;
using namespace gb;

// Half the time there is no picture, so placement also sees elements lacking an image or a window;
// sizes stay within 1..64 by 1..256 so each allocation is small.
std::shared_ptr<const host::Picture> makePicture(FuzzedDataProvider& input) {
  if (!input.ConsumeBool()) return nullptr;
  auto picture = std::make_shared<host::Picture>();
  picture->width = input.ConsumeIntegralInRange(1, 64);
  picture->height = input.ConsumeIntegralInRange(1, 256);
  picture->rgb.resize(size_t(picture->width) * size_t(picture->height));
  // Each pixel is either zero or a random value cut to its low 24 bits.
  for (uint32_t& pixel : picture->rgb) pixel = input.ConsumeBool() ? 0 : input.ConsumeIntegral<uint32_t>() & 0xFFFFFF;
  return picture;
}

double axisValue(FuzzedDataProvider& input) {
  // Ordinary values, and every double bit pattern (infinities, NaN, huge).
  return input.ConsumeBool() ? input.ConsumeFloatingPoint<double>() : input.ConsumeFloatingPointInRange(-2e4, 2e4);
}

// The kind is one of the three known kinds or any 32-bit value, so unknown kinds reach placement
// too; the place takes the full int32 range, so adding a picture's size to it can pass INT_MAX.
host::ElementInfo makeElement(FuzzedDataProvider& input) {
  host::ElementInfo element;
  const uint32_t kinds[] = {layout::kStaticImage, layout::kSlider, layout::kMovingImage};
  element.kind = input.ConsumeBool() ? input.PickValueInArray(kinds) : input.ConsumeIntegral<uint32_t>();
  element.x = input.ConsumeIntegral<int32_t>();
  element.y = input.ConsumeIntegral<int32_t>();
  element.imageFlags = input.ConsumeIntegral<uint32_t>();
  // Each axis is present or absent on its own, so an element may have neither, one or both.
  for (std::optional<host::AxisInfo>* axis : {&element.xAxis, &element.yAxis}) {
    if (!input.ConsumeBool()) continue;
    host::AxisInfo info;
    info.scale = axisValue(input);
    info.min = axisValue(input);
    info.max = axisValue(input);
    *axis = info;
  }
  return element;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  host::Frame frame;
  // Either side of the frame may be zero, so composition must cope with an empty canvas.
  frame.width = input.ConsumeIntegralInRange(0, 128);
  frame.height = input.ConsumeIntegralInRange(0, 256);
  const int elements = input.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < elements; ++i) {
    const host::ElementInfo element = makeElement(input);
    auto picture = makePicture(input);
    auto window = makePicture(input);
    const double xValue = axisValue(input), yValue = axisValue(input);
    host::ElementPlacement placed = host::placeElement(element, picture, window, xValue, yValue);
    (void)host::elementBounds(placed);
    frame.elements.push_back(std::move(placed));
  }
  const bool overflow = input.ConsumeBool();
  // Composition may fail on this geometry; its result is drawn on later only if it succeeded.
  Result<render::Composition> composed = render::compose(frame, {.overflow = overflow});

  std::vector<host::MouseAreaInfo> records;
  const int areas = input.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < areas; ++i) {
    host::MouseAreaInfo area;
    const uint32_t kinds[] = {layout::kParent, layout::kChild, layout::kEndOfParent, layout::kEndOfList};
    // As with elements, the kind may be any value, and width and height may be negative or huge.
    area.kind = input.ConsumeBool() ? input.PickValueInArray(kinds) : input.ConsumeIntegral<uint32_t>();
    area.x = input.ConsumeIntegral<int32_t>();
    area.y = input.ConsumeIntegral<int32_t>();
    area.width = input.ConsumeIntegral<int32_t>();
    area.height = input.ConsumeIntegral<int32_t>();
    records.push_back(area);
  }
  // The extent's sides run from 0 to 1 << 20 (1048576), far beyond the frame's own size.
  const host::Box extent{0, 0, input.ConsumeIntegralInRange(0, 1 << 20), input.ConsumeIntegralInRange(0, 1 << 20)};
  Result<host::MouseLayout> mouse = host::layoutMouseRecords(records, 0, extent);
  // The hit test takes any pair of ints, including points far outside every area.
  if (mouse) {
    (void)host::hitTest(*mouse, input.ConsumeIntegral<int>(), input.ConsumeIntegral<int>());
    // The composition's origin is passed so that the areas are drawn relative to where the frame
    // landed in the image.
    if (composed)
      render::drawMouseAreas(composed->image, *mouse, 1, composed->originX, composed->originY);
  }
  return 0;
}
