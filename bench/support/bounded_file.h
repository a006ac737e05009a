// Reading a whole file of bounded length: the one way the bench reads a file
// it did not write (a gauge module, a symbol image, a scenario script, a
// golden picture). The file is opened without blocking and checked on the
// descriptor itself, so what is read is what was checked: a folder, a device,
// a FIFO or a socket is refused unread, and so is a file past the bound or
// one that grows past it while it is read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/result.h"

namespace gb {

// What a file must be: at most `maxBytes` long, and, in messages, what it
// was read as ("a gauge module").
struct FileBound {
  std::uintmax_t maxBytes = 0;
  const char* kind = "a file";
};

// Each error is one line that starts with the path:
//   "m.gau: the file is 70000000 bytes; a gauge module is at most 64 MiB"
//   "tour: is a folder, not a scenario script"
Result<std::vector<uint8_t>> readBoundedFile(const std::string& path, const FileBound& bound);

// "64 MiB", "4 KiB", "1000 bytes": a bound as messages give it.
std::string byteSizeText(std::uintmax_t bytes);

}  // namespace gb
