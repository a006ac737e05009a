// The @NAME@ gauge: a selector of five settings, 0 to 4, held by the host in
// variable 900. A static face; a strip behind a window that shows the
// setting's band (a moving image); a pointer that slides along the scale (a
// slider whose value callback keeps it on the scale). A click on the right
// half of the face sends @NAME@Raise, one on the left half @NAME@Lower; the
// host model (host-model.toml) says what the host does with each.
#pragma once

#include <stdint.h>

#include "gaugebench/gauge.h"

namespace @NAME@ {

// The host variable that holds the setting.
inline constexpr uint32_t kSettingVariable = 900;
inline constexpr double kHighestSetting = 4.0;

// The gauge's own key events (ids from 0x10000 up are free for gauges).
inline constexpr uint32_t kRaiseEvent = 0x00011000;
inline constexpr uint32_t kLowerEvent = 0x00011001;

extern gaugebench::GaugeHeaderRecord Header;
extern gaugebench::ElementHeader* ListHead;
extern gaugebench::StaticImageElement Face;
extern gaugebench::MouseAreaList<2> MouseAreas;

double __stdcall PointerPosition(const gaugebench::ModuleVar* setting);
int32_t __stdcall Raise(uint32_t, uint32_t);
int32_t __stdcall Lower(uint32_t, uint32_t);

void __stdcall Query();
void __stdcall Install(uint32_t installArgument);
void __stdcall Initialize();
void __stdcall Update();
void __stdcall Generate(uint32_t generateArgument);
void __stdcall Draw();
void __stdcall Kill();

}  // namespace @NAME@
