/*
 * Turns each kind of log entry into its one line of text, with the variant's alternative alone
 * choosing the format.
 */
#include "host/event_log.h"

#include "support/number_text.h"

namespace gb::host {

namespace {

struct Formatter {
  std::string operator()(const ClickEntry& e) const {
    return "click " + std::to_string(e.x) + " " + std::to_string(e.y);
  }
  std::string operator()(const HandlerReturnEntry& e) const {
    const Box& b = e.area.box;
    // The handler's EAX is shown signed, so 0xFFFFFFFF prints as -1. An area without a handler
    // prints "none" whatever its name holds.
    return "  area " + std::to_string(e.area.index) + " (" + std::to_string(b.x) + "," + std::to_string(b.y) + " " +
           std::to_string(b.width) + "x" + std::to_string(b.height) + "): handler " +
           (e.area.handler ? e.area.handlerName : "none") + " returned " + std::to_string(int32_t(e.result));
  }
  std::string operator()(const KeyEventEntry& e) const {
    return "key event " + e.name + " " + std::to_string(e.event.value);
  }
  std::string operator()(const VariableChangeEntry& e) const {
    return formatVariableChange(e.label, e.change.before, e.change.after);
  }
  std::string operator()(const NoteEntry& e) const { return e.text; }
};

}  // namespace

// std::visit picks the Formatter overload for the alternative held, so a LogEntry alternative with
// no overload fails to compile.
std::string formatLogEntry(const LogEntry& entry) { return std::visit(Formatter{}, entry); }

std::string formatVariableChange(const std::string& label, double before, double after) {
  return "var " + label + ": " + formatNumber(before) + " -> " + formatNumber(after);
}

}  // namespace gb::host
