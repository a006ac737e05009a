// What happened in a panel session, as typed entries: each click with the
// area and handler it reached, the handler's return, the key events sent,
// the variable changes that followed, and notes. Readers take the fields;
// formatLogEntry is the one place that turns an entry into text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "host/gauge_host.h"
#include "host/mouse_layout.h"
#include "host/model_actions.h"

namespace gb::host {

// The mouse area a click reached, and its handler.
struct AreaHit {
  size_t index = 0;  // in the mouse list
  Box box;           // clipped to the parent, gauge pixels
  uint32_t handler = 0;     // 0: the area has none
  std::string handlerName;  // "quandel.gau+0x1234", empty for none
};

struct ClickEntry {
  int x = 0, y = 0;
  std::optional<AreaHit> area;  // none: no area there, or no mouse list
};

struct HandlerReturnEntry {
  AreaHit area;
  uint32_t result = 0;  // EAX
};

struct KeyEventEntry {
  KeyEvent event;
  std::string name;  // the model's name for it, or its id in hex
};

struct VariableChangeEntry {
  VariableChange change;
  std::string label;  // "326 LeverPosition"
};

struct NoteEntry {
  std::string text;
};

using LogEntry = std::variant<ClickEntry, HandlerReturnEntry, KeyEventEntry, VariableChangeEntry, NoteEntry>;

// "click 20 120", "  area 2 (0,86 38x85): handler quandel.gau+0x1234 returned 0",
// "key event SpeedBrakeSetEvent 4096", "var 326 LeverPosition: 0 -> 4096", a note's text.
std::string formatLogEntry(const LogEntry& entry);

// "var 326 LeverPosition: 0 -> 4096": `label` as GaugeHost::variableLabel gives it.
std::string formatVariableChange(const std::string& label, double before, double after);

}  // namespace gb::host
