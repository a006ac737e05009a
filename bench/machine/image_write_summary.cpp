/*
 * Folds the engine's kept image writes into sites. A map from (address, size, writer) to an index
 * in the site list keeps the list in first-seen order, while later repeats only add to a count.
 */
#include "machine/image_write_summary.h"

#include <map>
#include <tuple>

namespace gb::machine {

ImageWriteSummary summarizeImageWrites(const Engine& engine) {
  const std::vector<ImageWrite>& writes = engine.imageWrites();
  ImageWriteSummary summary{engine.moduleName(), writes.size(), engine.droppedImageWrites(), {}};
  using Key = std::tuple<uint32_t, uint32_t, uint32_t>;  // address, size, writer
  std::map<Key, size_t> sites;                          // index into summary.sites
  for (const ImageWrite& w : writes) {
    // try_emplace stores the next index only for a new key, so writes A, B, A give sites A with
    // count 2 and B with count 1.
    auto [it, first] = sites.try_emplace(Key{w.address, w.size, w.writer}, summary.sites.size());
    if (first)
      summary.sites.push_back({w.address, w.size, w.writer, 0, engine.describeAddress(w.address),
                               engine.describeAddress(w.writer)});
    ++summary.sites[it->second].count;
  }
  return summary;
}

}  // namespace gb::machine
