/*
 * Flags the first argument before "--" shaped like --name= with nothing after.
 */
#include "support/command_line.h"

namespace gb {

std::optional<std::string> findEmptyOptionValue(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") break;
    // Size over three skips "--=".
    if (arg.size() > 3 && arg.starts_with("--") && arg.find('=') == arg.size() - 1)
      return arg + ": no value after '='";
  }
  return std::nullopt;
}

}  // namespace gb
