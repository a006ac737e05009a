// The @NAME@ gauge's routines, which the host calls in this order: install,
// initialize, then update, generate and draw each frame, and kill at the end.
// Each hands its element list to the host's services. Then the two click
// handlers and the pointer's value callback.
#include "gauge.h"

using gaugebench::panelServices;

// The library's entry point: there is no run-time library to start.
extern "C" int __stdcall DllEntry(void*, uint32_t, void*) { return 1; }

namespace @NAME@ {

void __stdcall Query() { panelServices()->elementListQuery(ListHead); }

void __stdcall Install(uint32_t installArgument) {
  panelServices()->elementListInstall(ListHead, installArgument);
  // The mouse areas are placed relative to the face's picture.
  panelServices()->mouseListInstall(MouseAreas.areas, &Header, gaugebench::pictureReference(Face.image));
  panelServices()->mouseListRegister(MouseAreas.areas, &Header);
}

void __stdcall Initialize() { panelServices()->elementListInitialize(ListHead); }

void __stdcall Update() { panelServices()->elementListUpdate(ListHead); }

void __stdcall Generate(uint32_t generateArgument) {
  panelServices()->elementListGenerate(ListHead, generateArgument);
}

void __stdcall Draw() { panelServices()->elementListDraw(ListHead); }

void __stdcall Kill() {
  panelServices()->mouseListUnregister(MouseAreas.areas, &Header);
  panelServices()->elementListKill(ListHead);
}

// The setting as the pointer shows it: whatever the host holds, the pointer
// stays on the scale.
double __stdcall PointerPosition(const gaugebench::ModuleVar* setting) {
  if (setting->value < 0.0) return 0.0;
  if (setting->value > kHighestSetting) return kHighestSetting;
  return setting->value;
}

// A handler takes the click's two words and returns 0. The host moves the
// setting; the gauge only asks.
int32_t __stdcall Raise(uint32_t, uint32_t) {
  panelServices()->triggerKeyEvent(kRaiseEvent, 0);
  return 0;
}

int32_t __stdcall Lower(uint32_t, uint32_t) {
  panelServices()->triggerKeyEvent(kLowerEvent, 0);
  return 0;
}

}  // namespace @NAME@
