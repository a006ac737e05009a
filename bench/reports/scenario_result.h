// What `test` keeps of one scenario for its reports (the closing line, JUnit
// and the HTML report): the outcome, the log as play prints it, the notes,
// and what the run found (each frame check and each step), moved in whole.
#pragma once

#include <string>
#include <vector>

#include "reports/golden_frames.h"
#include "reports/play_report.h"

namespace gb::reports {

struct ScenarioResult {
  std::string name;  // the script's name without its extension
  std::string file;  // the script's path
  std::string reportFolder;  // its folder in the HTML report, as planned
  double seconds = 0.0;
  bool passed = false;
  std::string failure;  // one line, naming the script line
  bool interrupted = false;  // stopped from outside (a signal): an error, not a failure
  std::string log;  // the event log, as play prints it (bounded)
  std::vector<std::string> notes;  // goldens updated or obsolete, an animation not written
  ScriptPlayReport play;  // the checks, the steps traced, the animation

  // The failure pictures written, in the order of the checks.
  std::vector<std::string> attachments() const {
    std::vector<std::string> pictures;
    for (const FrameCheck& check : play.checks)
      pictures.insert(pictures.end(), check.evidence.begin(), check.evidence.end());
    return pictures;
  }
};

}  // namespace gb::reports
