// What play and its lockstep form share: reading the script, and writing
// the frames that `frame NAME` steps name as DIR/NAME.png.
#pragma once

#include <iosfwd>
#include <string>

#include "cli/commands.h"
#include "panel/scenario_runner.h"
#include "support/result.h"

namespace gb::cli {

// The script's text; scripts over 1 MiB are refused.
Result<std::string> readScript(const std::string& path);

// A frame sink writing the named frames into options.frameDir, enlarged by
// options.scale, and saying so on `out`. Both must outlive the sink.
panel::FrameSink namedFrameWriter(const PlayOptions& options, std::ostream& out);

}  // namespace gb::cli
