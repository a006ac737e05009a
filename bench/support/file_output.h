// Output files written whole or not at all: the bytes go to a temporary
// name beside the target, which is then renamed into place, so a reader (or
// a run that stops half-way) never sees half a file.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace gb {

// Errors name the path: "out/frame.png: cannot open: No such file or directory".
Status writeFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace gb
