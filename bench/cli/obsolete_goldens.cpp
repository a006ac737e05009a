#include "cli/obsolete_goldens.h"

#include <algorithm>
#include <filesystem>

namespace gb::cli {

namespace fs = std::filesystem;

Result<std::vector<std::string>> obsoleteGoldens(const std::string& goldenDir, const std::vector<std::string>& names) {
  std::vector<std::string> obsolete;
  std::error_code ec;
  if (!fs::is_directory(goldenDir, ec)) return obsolete;
  for (fs::directory_iterator it(goldenDir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".png" || !it->is_regular_file(ec)) continue;
    if (std::find(names.begin(), names.end(), path.stem().string()) != names.end()) continue;
    obsolete.push_back(path.string());
  }
  if (ec) return Error{goldenDir + ": cannot list the golden folder: " + ec.message()};
  std::sort(obsolete.begin(), obsolete.end());
  return obsolete;
}

std::vector<std::string> handleObsoleteGoldens(const std::string& goldenDir, const std::vector<std::string>& names,
                                               bool remove, bool ownFolder) {
  Result<std::vector<std::string>> obsolete = obsoleteGoldens(goldenDir, names);
  if (!obsolete) return {obsolete.error().message};
  std::vector<std::string> notes;
  for (const std::string& path : *obsolete) {
    if (!remove) {
      notes.push_back("obsolete golden " + path + ": no step names it (--remove-obsolete removes it)");
      continue;
    }
    if (!ownFolder) {
      notes.push_back("obsolete golden " + path + ": no step names it; not removed: --golden names a folder " +
                      "other scenarios' goldens may share");
      continue;
    }
    std::error_code ec;
    fs::remove(path, ec);
    notes.push_back(ec ? "obsolete golden " + path + ": cannot remove: " + ec.message()
                       : "removed obsolete golden " + path);
  }
  return notes;
}

}  // namespace gb::cli
