// Golden pictures no step names any more: the PNG files directly in a
// scenario's golden folder that no `expect frame NAME` stands for. They are
// listed after each run and removed only when asked, and only from a folder
// that holds this scenario's goldens alone.
#pragma once

#include <string>
#include <vector>

#include "support/result.h"

namespace gb::cli {

// The obsolete pictures' paths, sorted; none when the folder is missing.
Result<std::vector<std::string>> obsoleteGoldens(const std::string& goldenDir, const std::vector<std::string>& names);

// One note a line for each obsolete picture; removes them when `remove` is
// set and the folder is the scenario's own (`ownFolder`).
std::vector<std::string> handleObsoleteGoldens(const std::string& goldenDir, const std::vector<std::string>& names,
                                               bool remove, bool ownFolder);

}  // namespace gb::cli
