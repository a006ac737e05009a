// LeverMouseAreas: the parent's box is zero (the host sizes it from the
// background picture); three children 38 wide and 85 tall, 86 apart.
#include "lever/mouse_areas.h"

namespace quandel {
namespace {

constexpr uint32_t kLeverHelpId = 42023;
constexpr uint32_t kChildFlags = 0x20000000;
constexpr int32_t kCursorArm = 5;
constexpr int32_t kCursorUp = 1;
constexpr int32_t kCursorDown = 2;

}  // namespace

constinit gaugebench::MouseAreaList<3> LeverMouseAreas = gaugebench::mouseAreaList(
    {.helpId = kLeverHelpId},
    {
        {.y = 0, .width = 38, .height = 85, .cursor = kCursorArm, .flags = kChildFlags, .handler = ArmToggle},
        {.y = 86, .width = 38, .height = 85, .cursor = kCursorUp, .flags = kChildFlags, .handler = LeverStepUp},
        {.y = 172, .width = 38, .height = 85, .cursor = kCursorDown, .flags = kChildFlags, .handler = LeverStepDown},
    });

}  // namespace quandel
