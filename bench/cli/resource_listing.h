// What `gaugebench inspect` shows of a module's resources: every resource
// with its bitmap header and palette summary or its version block, as one
// typed listing that both the text and the JSON output are made from, and
// the bitmaps written out as PNG files so a person can look at them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pe/pe_file.h"
#include "resources/bitmap.h"
#include "resources/version_block.h"
#include "support/result.h"

namespace gb::cli {

// What the colour table holds and what the pixels use of it.
struct PaletteSummary {
  uint32_t entries = 0;            // in the colour table
  uint32_t entriesUsed = 0;        // distinct table entries that some pixel names
  uint32_t pureBlackEntries = 0;   // table entries that are RGB (0, 0, 0)
  uint32_t transparentPixels = 0;  // pixels whose colour is pure black
  uint64_t pixels = 0;
};

struct BitmapSummary {
  res::BitmapHeader header;
  uint32_t stride = 0;
  uint32_t pixelOffset = 0;
  PaletteSummary palette;
};

struct ResourceEntry {
  pe::Resource resource;
  std::string typeLabel;  // RT_BITMAP, RT_VERSION, "NAME" or "type N"
  std::string idLabel;    // 0x2000 or "NAME"
  std::optional<std::string> error;  // what did not decode, when something did not
  std::optional<BitmapSummary> bitmap;
  std::optional<res::VersionBlock> version;
};

// Every resource, with its bitmap or version block decoded where it is one.
// A resource that does not decode carries its error, and the listing goes on.
std::vector<ResourceEntry> listResources(const pe::PeFile& file);

// One line per resource (type, id, language, size), then the bitmap header
// fields and palette summary under each bitmap and the version block's fields
// and strings under the version resource.
std::string describeResources(const std::vector<ResourceEntry>& entries);
std::string describeResources(const pe::PeFile& file);
// The same listing, field for field, as JSON.
nlohmann::ordered_json resourcesJson(const std::vector<ResourceEntry>& entries);

// Writes every RT_BITMAP resource as DIR/bitmap-0x<id>.png, pure black shown
// as transparent, each pixel repeated `scale` times in both directions.
// Stops at the first bitmap that does not decode or cannot be written.
Status writeBitmapPngs(const pe::PeFile& file, const std::string& dir, int scale = 1,
                       const std::vector<std::string>& inputs = {});

}  // namespace gb::cli
