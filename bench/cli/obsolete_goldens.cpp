/*
 * Finds the PNG files in a scenario's golden folder whose stem matches no name in a given list,
 * and turns them into notes or removals. obsoleteGoldens makes the sorted list.
 * handleObsoleteGoldens walks it and deletes a file only when removal is asked and the reason
 * string from GoldenOwnership::whyShared is empty. GoldenOwnership caches one scenario listing per
 * script folder in listed_, so several scenarios in one folder list it once.
 */
#include "cli/obsolete_goldens.h"

#include <algorithm>

#include "cli/scenario_listing.h"

namespace gb::cli {

namespace fs = std::filesystem;

Result<std::vector<std::string>> obsoleteGoldens(const std::string& goldenDir, const std::vector<std::string>& names) {
  std::vector<std::string> obsolete;
  std::error_code ec;
  // A missing folder, or one whose status cannot be read, gives an empty list rather than an
  // error, since nothing there can be obsolete.
  if (!fs::is_directory(goldenDir, ec)) return obsolete;
  // The loop stops at the first error, which is reported after it. An error from is_regular_file
  // on one entry also ends the loop, because it shares ec.
  for (fs::directory_iterator it(goldenDir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (path.extension() != ".png" || !it->is_regular_file(ec)) continue;
    // Compared by stem, so "dial.png" is kept when names holds "dial".
    if (std::find(names.begin(), names.end(), path.stem().string()) != names.end()) continue;
    obsolete.push_back(path.string());
  }
  if (ec) return Error{goldenDir + ": cannot list the golden folder: " + ec.message()};
  // Sorted so the notes come out in one order, whatever order the directory yields.
  std::sort(obsolete.begin(), obsolete.end());
  return obsolete;
}

std::vector<std::string> handleObsoleteGoldens(const std::string& goldenDir, const std::vector<std::string>& names,
                                               bool remove, const std::string& whyShared) {
  Result<std::vector<std::string>> obsolete = obsoleteGoldens(goldenDir, names);
  // A listing failure becomes the only note.
  if (!obsolete) return {obsolete.error().message};
  std::vector<std::string> notes;
  for (const std::string& path : *obsolete) {
    if (!remove) {
      notes.push_back("obsolete golden " + path + ": no step names it" +
                      (whyShared.empty() ? " (--remove-obsolete removes it)"
                                         : "; --remove-obsolete would keep it: " + whyShared));
      continue;
    }
    // Removal was asked, but the folder may be shared, so the picture stays and the reason is
    // given.
    if (!whyShared.empty()) {
      notes.push_back("obsolete golden " + path + ": no step names it; not removed: " + whyShared);
      continue;
    }
    std::error_code ec;
    fs::remove(path, ec);
    notes.push_back(ec ? "obsolete golden " + path + ": cannot remove: " + ec.message()
                       : "removed obsolete golden " + path);
  }
  return notes;
}

const std::multimap<std::string, fs::path>& GoldenOwnership::scenariosIn(const fs::path& folder) {
  // try_emplace adds an empty map only on a folder's first call. Later calls return the cached
  // listing, even if the folder has changed since.
  auto [listed, fresh] = listed_.try_emplace(folder);
  if (!fresh) return listed->second;
  std::error_code ec;
  // A script named without a folder has an empty parent path, which is listed as ".".
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec))
    if (takenAsScenario(it->path()))  // spelt as the script's folder is ("tour.txt", not "./tour.txt")
      listed->second.emplace(it->path().stem().string(), folder / it->path().filename());
  return listed->second;
}

std::string GoldenOwnership::whyShared(const std::string& script, const std::string& name,
                                       const std::string& goldenDir, GoldenFolderChoice choice) {
  if (choice == GoldenFolderChoice::NamedForOne) return "--golden names a folder other scenarios' goldens may share";
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(goldenDir, ec)))
    return goldenDir + " is a symbolic link, maybe to another scenario's folder";
  // A NamedForEach folder that is no link is DIR/<script name>, so no sibling check is made.
  if (choice != GoldenFolderChoice::BesideScript) return "";
  // A file beside the script that a listing of its folder would run, with
  // the same name, has the same golden folder.
  const auto [first, last] = scenariosIn(fs::path(script).parent_path()).equal_range(name);
  for (auto it = first; it != last; ++it)
    if (!fs::equivalent(it->second, script, ec))
      return it->second.string() + " beside it has the same name, and so the same golden folder";
  return "";
}

}  // namespace gb::cli
