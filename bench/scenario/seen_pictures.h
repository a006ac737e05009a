// The frames a recording checked, as they were seen: a recorded script
// carries each as a block of comment lines "#png NAME BASE64" (a PNG file in
// base64, cut to fit the script's line length), which the parser skips and
// `play --update-golden` reads, so that a golden picture is what the user
// saw and not only what a replay makes.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "support/result.h"

namespace gb::scenario {

// The block for frame `name`: its lines, each ending in a line feed.
std::string seenPictureLines(const std::string& name, std::string_view png);

// The pictures of every block in `text`, PNG bytes by frame name. A block
// that is not base64 fails, naming the script (`scriptName`) and its line.
Result<std::map<std::string, std::string>> seenPictures(std::string_view text, const std::string& scriptName);

}  // namespace gb::scenario
