/*
 * Reads the resources of a PE module and presents them in three ways: as text for people, as JSON,
 * and as PNG files of its numbered bitmaps. listResources decodes each resource once into a
 * ResourceEntry. A decode error is kept in the entry instead of stopping the listing.
 * describeResources and resourcesJson only format those entries. Only numeric RT_BITMAP and
 * RT_VERSION types are decoded; other resources carry just their labels, language and size.
 * writeBitmapPngs reads the file directly and, unlike the listing, stops at the first failure.
 */
#include "cli/resource_listing.h"

#include "render/bitmap_rgba.h"
#include "render/png_writer.h"
#include "resources/bitmap.h"
#include "resources/version_block.h"
#include "support/number_text.h"
#include "support/terminal_text.h"

namespace gb::cli {

using namespace gb::res;
using nlohmann::ordered_json;
namespace {

// The labels are for people (the listing, the errors): the module's names are shown escaped.
std::string typeLabel(const pe::Resource& r) {
  // A named type is labelled by its quoted, escaped name, ahead of any numeric label.
  if (!r.typeName.empty()) return "\"" + visibleText(r.typeName) + "\"";
  switch (r.type) {
    case pe::kResourceTypeBitmap: return "RT_BITMAP";
    case pe::kResourceTypeVersion: return "RT_VERSION";
    // Other numeric types show their number, e.g. "type 14".
    default: return "type " + std::to_string(r.type);
  }
}

std::string idLabel(const pe::Resource& r) {
  // Numeric ids go through hex; named ids are quoted and escaped as type names are.
  return r.idName.empty() ? hex(r.id) : "\"" + visibleText(r.idName) + "\"";
}

std::string resourceName(const pe::Resource& r) {
  // Used in decoding error messages. Only bitmaps and version blocks reach decoding, so these are
  // the only two kinds.
  std::string kind = r.type == pe::kResourceTypeVersion ? "version block " : "bitmap ";
  return kind + idLabel(r);
}

PaletteSummary summarisePalette(const Bitmap& bitmap) {
  PaletteSummary p;
  const std::vector<Rgb>& colours = bitmap.colours();
  p.entries = uint32_t(colours.size());
  // A bool adds as 0 or 1, so these sums count matches.
  for (const Rgb& c : colours) p.pureBlackEntries += c == kTransparentBlack;
  // One flag for each of 256 palette indexes. entriesUsed counts the distinct indexes that pixels
  // use, whatever the table's size.
  std::vector<bool> used(256, false);
  for (int row = 0; row < bitmap.height(); ++row)
    for (int col = 0; col < bitmap.width(); ++col) {
      used[bitmap.index(row, col)] = true;
      // Judged by the pixel's colour, not its index, so pixels using any pure black table entry
      // all count.
      p.transparentPixels += bitmap.colour(row, col) == kTransparentBlack;
    }
  for (bool u : used) p.entriesUsed += u;
  // Widened to 64 bits before the multiply. A 100 x 50 bitmap gives 5000, the total that
  // transparentPixels is shown against.
  p.pixels = uint64_t(bitmap.width()) * uint64_t(bitmap.height());
  return p;
}

ResourceEntry decodeEntry(const pe::PeFile& file, const pe::Resource& r) {
  // The labels are filled for every entry, decoded or not. The three optional parts start empty
  // and stay so for undecoded resources.
  ResourceEntry entry{r, typeLabel(r), idLabel(r), {}, {}, {}};
  // A type given by name is never decoded; only numeric RT_BITMAP and RT_VERSION go on.
  if (!r.typeName.empty() || (r.type != pe::kResourceTypeBitmap && r.type != pe::kResourceTypeVersion))
    return entry;
  Result<std::span<const uint8_t>> bytes = file.resourceBytes(r);
  // A failure to read the bytes is kept in the entry, so the listing goes on to the next resource.
  if (!bytes) {
    entry.error = bytes.error().message;
    return entry;
  }
  if (r.type == pe::kResourceTypeBitmap) {
    Result<Bitmap> bitmap = decodeBitmap(*bytes, resourceName(r));
    if (!bitmap)
      entry.error = bitmap.error().message;
    else
      entry.bitmap = BitmapSummary{bitmap->header(), bitmap->stride(), bitmap->pixelOffset(),
                                   summarisePalette(*bitmap)};
  } else {
    Result<VersionBlock> block = decodeVersionBlock(*bytes, resourceName(r));
    if (!block)
      entry.error = block.error().message;
    else
      entry.version = std::move(*block);
  }
  return entry;
}

// Appends three indented lines: the header's geometry, its counts with the table size and row
// offset, and the palette summary.
void describeBitmap(const BitmapSummary& b, std::string& out) {
  const BitmapHeader& h = b.header;
  out += "    " + std::to_string(h.width) + " x " + std::to_string(h.height) + ", " +
         std::to_string(h.bitCount) + " bits, planes " + std::to_string(h.planes) + ", compression " +
         std::to_string(h.compression) + ", stride " + std::to_string(b.stride) + ", biSizeImage " +
         std::to_string(h.sizeImage) + "\n";
  out += "    pels per metre " + std::to_string(h.xPelsPerMeter) + " x " + std::to_string(h.yPelsPerMeter) +
         ", colours used " + std::to_string(h.clrUsed) + ", important " + std::to_string(h.clrImportant) +
         ", table " + std::to_string(b.palette.entries) + " entries, rows at " + std::to_string(b.pixelOffset) +
         "\n";
  const PaletteSummary& p = b.palette;
  out += "    palette: " + std::to_string(p.entriesUsed) + " of " + std::to_string(p.entries) +
         " entries used by pixels, " + std::to_string(p.pureBlackEntries) + " pure black; " +
         std::to_string(p.transparentPixels) + " of " + std::to_string(p.pixels) + " pixels transparent\n";
}

// Joins the two 32-bit date halves into one 64-bit value, most significant first. MS 1 and LS 2
// give 2^32 + 2.
std::string dateText(const FixedFileInfo& f) { return hex((uint64_t(f.fileDateMS) << 32) | f.fileDateLS); }

void describeVersion(const VersionBlock& block, std::string& out) {
  const FixedFileInfo& f = block.fixed;
  out += "    file version " + formatVersion(f.fileVersionMS, f.fileVersionLS) + ", product version " +
         formatVersion(f.productVersionMS, f.productVersionLS) + "\n";
  out += "    flags " + hex(f.fileFlags) + " (mask " + hex(f.fileFlagsMask) + "), OS " + hex(f.fileOS) +
         ", type " + std::to_string(f.fileType) + ", subtype " + std::to_string(f.fileSubtype) + ", date " +
         dateText(f) + "\n";
  // String tables and their strings are listed in block order, each key and value escaped for the
  // terminal.
  for (const StringTable& table : block.stringTables) {
    out += "    string table " + visibleText(table.key) + "\n";
    for (const VersionString& s : table.strings)
      out += "      " + visibleText(s.key) + ": \"" + visibleText(s.value) + "\"\n";
  }
  for (const Translation& t : block.translations)
    out += "    translation language " + hex(t.language, 4) + ", code page " + hex(t.codePage, 4) + "\n";
}

ordered_json bitmapJson(const BitmapSummary& b) {
  const BitmapHeader& h = b.header;
  const PaletteSummary& p = b.palette;
  // ordered_json keeps the keys in insertion order, which follows the text listing.
  return {{"width", h.width},
          {"height", h.height},
          {"bitCount", h.bitCount},
          {"planes", h.planes},
          {"compression", h.compression},
          {"stride", b.stride},
          {"sizeImage", h.sizeImage},
          {"xPelsPerMeter", h.xPelsPerMeter},
          {"yPelsPerMeter", h.yPelsPerMeter},
          {"clrUsed", h.clrUsed},
          {"clrImportant", h.clrImportant},
          {"pixelOffset", b.pixelOffset},
          {"palette",
           {{"entries", p.entries},
            {"entriesUsed", p.entriesUsed},
            {"pureBlackEntries", p.pureBlackEntries},
            {"transparentPixels", p.transparentPixels},
            {"pixels", p.pixels}}}};
}

ordered_json versionJson(const VersionBlock& block) {
  const FixedFileInfo& f = block.fixed;
  ordered_json j;
  j["fixed"] = {{"fileVersion", formatVersion(f.fileVersionMS, f.fileVersionLS)},
                {"productVersion", formatVersion(f.productVersionMS, f.productVersionLS)},
                {"fileFlags", f.fileFlags},
                {"fileFlagsMask", f.fileFlagsMask},
                {"fileOS", f.fileOS},
                {"fileType", f.fileType},
                {"fileSubtype", f.fileSubtype},
                {"fileDate", (uint64_t(f.fileDateMS) << 32) | f.fileDateLS}};
  j["stringTables"] = ordered_json::array();
  for (const StringTable& table : block.stringTables) {
    ordered_json strings = ordered_json::array();
    // Keys and values go into the JSON unescaped, unlike the text listing.
    for (const VersionString& s : table.strings) strings.push_back({{"key", s.key}, {"value", s.value}});
    j["stringTables"].push_back({{"key", table.key}, {"strings", strings}});
  }
  j["translations"] = ordered_json::array();
  for (const Translation& t : block.translations)
    j["translations"].push_back({{"language", t.language}, {"codePage", t.codePage}});
  return j;
}

}  // namespace

std::vector<ResourceEntry> listResources(const pe::PeFile& file) {
  std::vector<ResourceEntry> entries;
  // One entry per resource, in the file's order, whether or not its decoding failed.
  for (const pe::Resource& r : file.resources) entries.push_back(decodeEntry(file, r));
  return entries;
}

std::string describeResources(const std::vector<ResourceEntry>& entries) {
  // A header with the count, then one line per resource, followed by its error or decoded details.
  std::string out = "resources: " + std::to_string(entries.size()) + "\n";
  for (const ResourceEntry& e : entries) {
    out += "  " + e.typeLabel + " " + e.idLabel + " language " + std::to_string(e.resource.language) + " size " +
           std::to_string(e.resource.size) + "\n";
    // Each part is printed when present, in the order error, bitmap, version.
    if (e.error) out += "    error: " + *e.error + "\n";
    if (e.bitmap) describeBitmap(*e.bitmap, out);
    if (e.version) describeVersion(*e.version, out);
  }
  return out;
}

// Decodes every resource again on each call.
std::string describeResources(const pe::PeFile& file) { return describeResources(listResources(file)); }

ordered_json resourcesJson(const std::vector<ResourceEntry>& entries) {
  ordered_json list = ordered_json::array();
  for (const ResourceEntry& e : entries) {
    const pe::Resource& r = e.resource;
    // Both the raw numbers and names and the people's labels are written.
    ordered_json j = {{"type", r.type},   {"typeName", r.typeName}, {"typeLabel", e.typeLabel},
                      {"id", r.id},       {"idName", r.idName},     {"idLabel", e.idLabel},
                      {"language", r.language}, {"size", r.size}};
    if (e.error) j["error"] = *e.error;
    if (e.bitmap) j["bitmap"] = bitmapJson(*e.bitmap);
    if (e.version) j["version"] = versionJson(*e.version);
    list.push_back(j);
  }
  return list;
}

Status writeBitmapPngs(const pe::PeFile& file, const std::string& dir, int scale,
                       const std::vector<std::string>& inputs) {
  // Scale 2 doubles each side. 0 and 65 are refused before any file is written.
  if (scale < 1 || scale > 64) return Error{"bitmap scale " + std::to_string(scale) + " outside 1..64"};
  for (const pe::Resource& r : file.resources) {
    // Only bitmaps with a numeric type and a numeric id become files, since the file name is built
    // from the id.
    if (!r.typeName.empty() || r.type != pe::kResourceTypeBitmap || !r.idName.empty()) continue;
    Result<std::span<const uint8_t>> bytes = file.resourceBytes(r);
    // Any failure returns at once, and the PNGs already written stay in place.
    if (!bytes) return bytes.error();
    Result<Bitmap> bitmap = decodeBitmap(*bytes, resourceName(r));
    if (!bitmap) return bitmap.error();
    render::RgbaImage image = render::toRgba(*bitmap);
    if (scale > 1) {
      Result<render::RgbaImage> larger = render::enlarged(image, scale);
      // The enlargement error is prefixed with the resource's name, as the decoding errors above
      // already are.
      if (!larger) return withContext(resourceName(r), larger.error());
      image = std::move(*larger);
    }
    // The file name comes from the id alone, through hex with a width of 4.
    const std::string fileName = "bitmap-" + hex(r.id, 4) + ".png";
    if (Status status = render::writePng(image, dir + "/" + fileName, inputs); !status) return status;
  }
  return Ok{};
}

}  // namespace gb::cli
