// What `test` keeps of one scenario for its reports (the closing line, JUnit
// and the HTML report): the outcome, the log as play prints it, the
// pictures that show a failure, each frame check and each step.
#pragma once

#include <string>
#include <vector>

#include "cli/golden_frames.h"
#include "cli/script_play.h"

namespace gb::cli {

struct ScenarioResult {
  std::string name;  // the script's name without its extension
  std::string file;  // the script's path
  double seconds = 0.0;
  bool passed = false;
  std::string failure;  // one line, naming the script line
  bool interrupted = false;  // stopped from outside (a signal): an error, not a failure
  std::string log;  // the event log, as play prints it (bounded)
  std::vector<std::string> attachments;  // the failure pictures written
  std::vector<FrameCheck> checks;
  std::vector<StepTrace> trace;  // when the HTML report asked for it
  std::vector<std::string> notes;  // goldens updated or obsolete, an animation not written
  std::string animation;  // the animation written for it, if any
};

}  // namespace gb::cli
