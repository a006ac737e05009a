/*
 * Writes and reads the blocks of "#png NAME BASE64" lines that carry a frame's PNG inside a
 * script. seenPictureLines encodes one picture and cuts it into lines. seenPictures joins the
 * lines of each name in the order they appear and decodes them only after the whole text is read.
 */
#include "scenario/seen_pictures.h"

#include "scenario/scenario.h"
#include "support/base64.h"

namespace gb::scenario {

namespace {

constexpr std::string_view kMarker = "#png ";
// Base64 characters a line: a multiple of four, well within a script line.
constexpr std::size_t kChunk = 960;

}  // namespace

std::string seenPictureLines(const std::string& name, std::string_view png) {
  const std::string text = base64Encode(png);
  std::string lines;
  // Each line carries at most kChunk characters: 2000 base64 characters give three lines of 960,
  // 960 and 80, and empty text gives no lines.
  for (std::size_t at = 0; at < text.size(); at += kChunk)
    lines += std::string(kMarker) + name + " " + text.substr(at, kChunk) + "\n";
  return lines;
}

Result<std::map<std::string, std::string>> seenPictures(std::string_view text, const std::string& scriptName) {
  std::map<std::string, std::string> encoded;
  std::map<std::string, std::size_t> firstLine;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    // A last line with no line feed ends at the text's end; line numbers count from one.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with(kMarker)) continue;
    line.remove_prefix(kMarker.size());
    const std::size_t space = line.find(' ');
    // The name must be non-empty and followed by a space, so "#png  X" fails here too.
    if (space == std::string_view::npos || space == 0)
      return Error{scriptName + ":" + std::to_string(number) + ": a #png line is '#png NAME BASE64'"};
    const std::string name(line.substr(0, space));
    encoded[name] += line.substr(space + 1);
    // Only the first line of a name is kept, so a decoding error points at the start of its block.
    firstLine.try_emplace(name, number);
  }
  std::map<std::string, std::string> pictures;
  for (const auto& [name, data] : encoded) {
    std::optional<std::string> bytes = base64Decode(data);
    if (!bytes)
      return Error{scriptName + ":" + std::to_string(firstLine[name]) + ": the picture of frame " + name +
                   " is not base64"};
    pictures[name] = std::move(*bytes);
  }
  return pictures;
}

}  // namespace gb::scenario
