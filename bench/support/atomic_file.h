// Writes a whole file under a temporary name beside it and renames it into
// place, so a reader never sees half a file and a failed write leaves what
// was there before untouched.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace gb {

// Errors name the path: "out/frame.png: cannot write: No space left on device".
Status writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace gb
