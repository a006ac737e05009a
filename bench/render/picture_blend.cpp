#include "render/picture_blend.h"

#include <bit>
#include <map>
#include <mutex>

namespace gb::render {

static_assert(std::endian::native == std::endian::little, "frames hold RGBA bytes in memory order");

Result<BlendPicture> readyToBlend(const host::Picture& picture) {
  if (Status s = host::checkPixelCount(picture); !s) return s.error();
  BlendPicture ready;
  ready.width = picture.width;
  ready.height = picture.height;
  ready.rgba.resize(picture.rgb.size());
  ready.rowRuns.assign(size_t(picture.height) + 1, 0);
  for (int row = 0; row < picture.height; ++row) {
    ready.rowRuns[size_t(row)] = uint32_t(ready.runs.size());
    const size_t first = size_t(row) * size_t(picture.width);
    int runBegin = -1;
    for (int col = 0; col < picture.width; ++col) {
      const uint32_t rgb = picture.rgb[first + size_t(col)];
      ready.rgba[first + size_t(col)] = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | 0xFF000000u;
      if (rgb != 0 && runBegin < 0) runBegin = col;
      if (rgb == 0 && runBegin >= 0) {
        ready.runs.push_back({runBegin, col});
        runBegin = -1;
      }
    }
    if (runBegin >= 0) ready.runs.push_back({runBegin, picture.width});
  }
  ready.rowRuns[size_t(picture.height)] = uint32_t(ready.runs.size());
  return ready;
}

namespace {

// The ready forms of the pictures alive, by picture. An entry whose picture
// has gone is dropped at the next insertion, so the cache holds no more than
// the pictures that live (a handful per loaded module).
struct BlendCache {
  struct Entry {
    std::weak_ptr<const host::Picture> picture;
    std::shared_ptr<const BlendPicture> ready;
  };
  std::mutex mutex;
  std::map<const host::Picture*, Entry> entries;
};

BlendCache& blendCache() {
  static BlendCache cache;
  return cache;
}

}  // namespace

Result<std::shared_ptr<const BlendPicture>> blendPictureOf(const std::shared_ptr<const host::Picture>& picture) {
  BlendCache& cache = blendCache();
  {
    std::lock_guard lock(cache.mutex);
    auto it = cache.entries.find(picture.get());
    // A picture at the address of one that has gone is another picture.
    if (it != cache.entries.end() && it->second.picture.lock() == picture) return it->second.ready;
  }
  Result<BlendPicture> made = readyToBlend(*picture);
  if (!made) return made.error();
  auto ready = std::make_shared<const BlendPicture>(std::move(*made));
  std::lock_guard lock(cache.mutex);
  std::erase_if(cache.entries, [](const auto& entry) { return entry.second.picture.expired(); });
  cache.entries[picture.get()] = {picture, ready};
  return ready;
}

}  // namespace gb::render
