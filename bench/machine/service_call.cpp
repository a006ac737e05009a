/*
 * Renders a recorded service call as text: its name, then its arguments through hex(),
 * comma-separated in parentheses.
 */
#include "machine/service_call.h"

#include "support/number_text.h"

namespace gb::machine {

std::string formatServiceCall(const ServiceCall& call) {
  std::string text = call.service + "(";
  // A call with no arguments gives just the name followed by "()".
  for (size_t i = 0; i < call.args.size(); ++i) text += (i ? ", " : "") + hex(call.args[i]);
  return text + ")";
}

}  // namespace gb::machine
