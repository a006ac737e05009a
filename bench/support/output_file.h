// Writing the bench's outputs safely: never over one of the command's
// inputs, never half-written, and never replacing what is not a plain file.
// A regular output goes to a temporary file in the same folder and is
// renamed into place only once complete, so a failure leaves whatever was
// there before untouched. A character device, a FIFO, a socket or a
// descriptor (/dev/fd/N, /proc/PID/fd/N, or a link to one such as
// /dev/stdout) is opened and written into, as cp does, and "-" is standard
// output. Other paths under /proc (/proc/self/cwd/x) are ordinary paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace gb {

// The path that names standard output for options that write one file.
inline constexpr std::string_view kStandardOutput = "-";

// Refuses an output that is one of `inputs`: the same file by device and
// inode, so through symbolic and hard links too. An output that does not
// exist yet is never an input, nor is standard output.
Status refuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs);

// Checks, before any work, that `path` can take one output file: not
// empty, not a folder, and in a folder that exists or can be made (no part
// of its way is a file). "-" passes.
Status checkOutputFile(const std::string& path);

// Checks, before any work, that `path` can be an output folder: not empty,
// not "-", and not an existing file or other non-folder. It may be missing
// (it is created when first written into).
Status checkOutputFolder(const std::string& path);

// Writes `bytes` as `path` (see above for how), making its folder when
// missing; errors name the path: "frame.png: cannot open: Permission denied".
Status writeOutputFile(const std::string& path, std::string_view bytes);

}  // namespace gb
