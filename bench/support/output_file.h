// Writing the bench's outputs safely: never over one of the command's
// inputs, and never half-written. An output goes to a temporary file in the
// same folder and is renamed into place only once complete, so a failure
// leaves whatever was there before untouched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace gb {

// Refuses an output that is one of `inputs`: the same file by device and
// inode, so through symbolic and hard links too. An output that does not
// exist yet is never an input.
Status refuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs);

// Writes `bytes` as `path` through a temporary file beside it; errors name
// the path: "frame.png: cannot open: No such file or directory".
Status writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace gb
