/*
 * Renders an image-write summary as text: a heading line with the store count and the module, then
 * one line per kept site, each line after indent.
 */
#include "cli/image_write_text.h"

namespace gb::cli {

std::string formatImageWrites(const machine::ImageWriteSummary& summary, std::string_view indent) {
  std::string out = std::string(indent) + "image writes: " + std::to_string(summary.stores) +
                    (summary.stores == 1 ? " store" : " stores") + " into " + summary.module;
  // Only a nonzero dropped count adds the note; e.g. 5 gives " (and 5 more not kept)".
  if (summary.dropped) out += " (and " + std::to_string(summary.dropped) + " more not kept)";
  out += "\n";
  for (const machine::ImageWriteSite& site : summary.sites)
    out += std::string(indent) + "  " + site.where + "  " + std::to_string(site.size) +
           (site.size == 1 ? " byte" : " bytes") + "  by " + site.writerAt + "  " + std::to_string(site.count) +
           (site.count == 1 ? " time" : " times") + "\n";
  return out;
}

}  // namespace gb::cli
