// A file built into the program (cmake/embed_web_files.cmake writes the
// tables): its path as it is served, its Content-Type and its bytes.
#pragma once

#include <span>
#include <string_view>

namespace gb::support {

struct EmbeddedFile {
  std::string_view name;         // "index.html", "modules/draw.js"
  std::string_view contentType;  // "text/html; charset=utf-8"
  std::string_view bytes;
};

// The file called `name` in `files`, or null.
constexpr const EmbeddedFile* findEmbeddedFile(std::span<const EmbeddedFile> files, std::string_view name) {
  for (const EmbeddedFile& file : files)
    if (file.name == name) return &file;
  return nullptr;
}

}  // namespace gb::support
