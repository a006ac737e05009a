// The gaugebench-view program's command: serves one module to a browser
// until Ctrl+C or SIGTERM. The program parses its arguments with
// gaugebench's command line (cli/app.h) and hands it this as the view
// command; gaugebench itself only starts this program.
#pragma once

#include <iosfwd>

#include "cli/commands.h"

namespace gb::view {

int runView(const cli::ViewOptions& options, std::ostream& out, std::ostream& err);

}  // namespace gb::view
