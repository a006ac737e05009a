// Where a scenario's outputs may go, checked before it runs: the name a
// script gives its folders, and the rule that frames and evidence never
// land in the golden folder, however either folder is spelt.
#pragma once

#include <string>
#include <unordered_map>

#include "support/result.h"

namespace gb::cli {

// A script's name for its folders: its file name without the extension
// (lever-tour.txt: lever-tour). Refused when that is empty, "." or "..",
// which would put goldens and outputs outside the folder named.
Result<std::string> scenarioName(const std::string& script);

// Whether two paths name the same place, existing or not: compared as
// absolute, normalised paths, with the links of their existing parts
// resolved ("gold", "./gold", "gold/" and "/abs/gold" are one place).
bool samePlace(const std::string& a, const std::string& b);

// Where paths lead, as samePlace compares them, with each folder's place
// worked out once: for comparing every planned output of a run with every
// other and with its inputs.
class PlaceFinder {
 public:
  // The absolute, normalised path with the links of its existing parts
  // resolved: "gold/" and "./gold" give one place.
  std::string of(const std::string& path);

 private:
  std::unordered_map<std::string, std::string> folders_;
};

// The checks made before a scenario runs: the output folder can be one, and
// it is not the golden folder (frames and evidence written there would be
// goldens no one reviewed, or would overwrite reviewed ones).
Status checkScenarioFolders(const std::string& outputDir, const std::string& goldenDir);

}  // namespace gb::cli
