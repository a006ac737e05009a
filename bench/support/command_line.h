// What the programs' command lines check before their option parser sees
// the arguments.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace gb {

// "--output=: no value after '='" for the first argument, before a "--"
// that ends the options, that spells an option with an empty value. The
// parser would take the next argument as the value instead, so that
// `--output= --areas` wrote a file named --areas; an empty value is bad
// usage.
std::optional<std::string> findEmptyOptionValue(const std::vector<std::string>& args);

}  // namespace gb
