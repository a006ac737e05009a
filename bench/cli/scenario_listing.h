// Which files `test` takes as scenarios: each file named, and in each folder
// named its regular files whose names end in .txt (lower case), in name
// order. What looks like a scenario there but is not one (*.TXT, a dangling
// link, a FIFO, a folder) is listed as skipped, with why.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "support/result.h"

namespace gb::cli {

inline constexpr std::size_t kMaxScenarios = 10000;

struct ScenarioListing {
  std::vector<std::string> scripts;
  std::vector<std::string> skipped;  // "DIR/x.TXT: why it is not a scenario"
  std::vector<std::string> folders;  // the folders named, which were listed
};

Result<ScenarioListing> listScenarios(const std::vector<std::string>& paths);

// Whether listing its folder would take `entry` as a scenario.
bool takenAsScenario(const std::filesystem::path& entry);

}  // namespace gb::cli
