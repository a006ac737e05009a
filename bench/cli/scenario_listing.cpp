/*
 * Turns the paths given to `test` into scenario scripts. A path that is not a folder is taken as a
 * script as it stands. A folder is listed one level deep, and every entry whose extension is .txt
 * in any case is examined: the lower-case regular files are kept in name order, and the rest are
 * recorded as skipped with a reason. Both each folder and the whole run are capped at
 * kMaxScenarios.
 */
#include "cli/scenario_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gb::cli {

namespace fs = std::filesystem;

namespace {

// Why a folder entry whose name ends in .txt in any case is no scenario,
// or empty when it is one.
std::string whyNotAScenario(const fs::path& entry) {
  // ".TXT" and ".Txt" reach here from the listing and are skipped with this reason.
  if (entry.extension() != ".txt") return "only names ending in .txt (lower case) are scenarios";
  struct stat target {};
  // stat follows links, so a link is judged by its target.
  if (::stat(entry.c_str(), &target) != 0) {
    if (errno == ELOOP) return "a loop of symbolic links";
    if (errno == ENOENT) return "a symbolic link to nothing";
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  if (S_ISREG(target.st_mode)) return "";
  if (S_ISDIR(target.st_mode)) return "a folder, not a script";
  if (S_ISFIFO(target.st_mode)) return "a FIFO, not a file";
  return "not a regular file";
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

}  // namespace

// The case-sensitive extension test comes first, so other names never reach stat.
bool takenAsScenario(const fs::path& entry) { return entry.extension() == ".txt" && whyNotAScenario(entry).empty(); }

Result<ScenarioListing> listScenarios(const std::vector<std::string>& paths) {
  ScenarioListing listing;
  for (const std::string& path : paths) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A path that cannot be stat'ed for any reason is reported as missing.
    if (!fs::exists(status)) return Error{path + ": no such file or folder"};
    if (!fs::is_directory(status)) {
      listing.scripts.push_back(path);
      continue;
    }
    listing.folders.push_back(path);
    std::vector<std::string> found;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      // Only the extension is lowered: x.TXT is examined and skipped with a reason, while x.md is
      // passed over silently.
      if (lowerCase(it->path().extension().string()) != ".txt") continue;
      if (const std::string why = whyNotAScenario(it->path()); !why.empty()) {
        listing.skipped.push_back(it->path().string() + ": " + why);
        continue;
      }
      // Checked before adding, so a folder fails on its 10001st scenario.
      if (found.size() == kMaxScenarios)
        return Error{path + ": more than " + std::to_string(kMaxScenarios) + " scenarios"};
      found.push_back(it->path().string());
    }
    if (ec) return Error{path + ": cannot list the folder: " + ec.message()};
    if (found.empty()) return Error{path + ": no scenarios (*.txt) in this folder"};
    // Within one folder, sorting whole paths is name order; scripts named directly keep their
    // place.
    std::sort(found.begin(), found.end());
    listing.scripts.insert(listing.scripts.end(), found.begin(), found.end());
  }
  // The per-folder cap does not bound several paths together, so the total is checked again.
  if (listing.scripts.size() > kMaxScenarios) return Error{"more than " + std::to_string(kMaxScenarios) + " scenarios"};
  return listing;
}

}  // namespace gb::cli
