// Golden pictures no step names any more: the PNG files directly in a
// scenario's golden folder that no `expect frame NAME` stands for. They are
// listed after each run and removed only when asked, and only from a folder
// that is this scenario's alone: its own, not reached through a link, and
// one no other scenario could take for its own.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/result.h"

namespace gb::cli {

// The obsolete pictures' paths, sorted; none when the folder is missing.
Result<std::vector<std::string>> obsoleteGoldens(const std::string& goldenDir, const std::vector<std::string>& names);

// One note a line for each obsolete picture; removes them when `remove` is
// set and nothing says the folder may be shared (`whyShared` is empty).
std::vector<std::string> handleObsoleteGoldens(const std::string& goldenDir, const std::vector<std::string>& names,
                                               bool remove, const std::string& whyShared);

// How a scenario's golden folder was chosen.
enum class GoldenFolderChoice {
  BesideScript,  // the script's path without its extension
  NamedForEach,  // DIR/<script name> of --golden DIR, with several scenarios
  NamedForOne,   // --golden DIR for one scenario: a folder that may hold anything
};

// Decides, scenario by scenario, whether a golden folder may be cleaned;
// each script folder is listed once.
class GoldenOwnership {
 public:
  // Why obsolete pictures must stay in `goldenDir`, or empty when they may
  // go: "another.txt beside it has the same name, and so the same golden folder".
  std::string whyShared(const std::string& script, const std::string& name, const std::string& goldenDir,
                        GoldenFolderChoice choice);

 private:
  // The files listing `folder` would take as scenarios, by name without extension.
  const std::multimap<std::string, std::filesystem::path>& scenariosIn(const std::filesystem::path& folder);

  std::map<std::filesystem::path, std::multimap<std::string, std::filesystem::path>> listed_;
};

}  // namespace gb::cli
