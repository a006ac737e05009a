// The HTML report's own page, script and style (bench/cli/report/), compiled
// into the program at build time.
#pragma once

#include <string_view>

namespace gb::cli {

// The bytes of report/index.html, report.js or report.css by file name;
// empty for any other name.
std::string_view reportPageFile(std::string_view file);

}  // namespace gb::cli
