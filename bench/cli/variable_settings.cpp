/*
 * Splits a --set argument at its first '=' into a variable and a value, trying the variable as a
 * token first and only then as a host model name. Each failure returns a usage message that quotes
 * the whole argument.
 */
#include "cli/variable_settings.h"

#include "host/host_model.h"
#include "support/number_text.h"

namespace gb::cli {

Result<VariableSetting> parseVariableSetting(const std::string& text) {
  size_t equals = text.find('=');
  if (equals == std::string::npos)
    return Error{"--set " + text + ": expected VARIABLE=VALUE, for example 318=-8000 or StripOffset=-8000"};
  VariableSetting setting;
  const std::string variable = text.substr(0, equals);
  if (!parseVariableToken(variable, setting.token)) {
    if (!host::isModelName(variable)) return Error{"--set " + text + ": '" + variable + "' is not a variable token or name"};
    setting.name = variable;
  }
  if (!parseFiniteNumber(text.substr(equals + 1), setting.value))
    return Error{"--set " + text + ": '" + text.substr(equals + 1) + "' is not a finite number"};
  return setting;
}

}  // namespace gb::cli
