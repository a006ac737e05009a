// The JUnit XML report CI systems read: one test suite, one test case per
// scenario, a failure element with the message where one failed, an error
// element where one was interrupted before it could finish.
#pragma once

#include <string>
#include <vector>

namespace gb::cli {

struct ScenarioResult {
  std::string name;  // the script's name without its extension
  std::string file;  // the script's path
  double seconds = 0.0;
  bool passed = false;
  std::string failure;  // one line, naming the script line
  bool interrupted = false;  // stopped from outside (a signal): an error, not a failure
};

// The whole document. Text that is not valid UTF-8, or holds characters XML
// cannot carry, is written with U+FFFD in their place.
std::string junitReport(const std::string& suite, const std::vector<ScenarioResult>& results);

}  // namespace gb::cli
