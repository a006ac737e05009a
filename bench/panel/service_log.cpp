/*
 * Formats a recorded service call as its name followed by each argument as hex() writes it,
 * separated by commas and inside parentheses.
 */
#include "panel/service_log.h"

#include "support/number_text.h"
#include "support/result.h"

namespace gb::panel {

std::string formatServiceCall(const ServiceCall& call) {
  std::string text = call.service + "(";
  for (size_t i = 0; i < call.args.size(); ++i) {
    if (i) text += ", ";
    text += hex(call.args[i]);
  }
  return text + ")";
}

}  // namespace gb::panel
