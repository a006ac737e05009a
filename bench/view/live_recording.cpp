/*
 * Holds at most one running ScenarioRecording and the script of the last finished one. start
 * clears what was saved; finish turns the running recording into a script, or records in gone_ why
 * it could not; drop discards both with a reason. script() answers only with the saved text, never
 * the running recording.
 */
#include "view/live_recording.h"

namespace gb::view {

void LiveRecording::start() {
  running_.emplace();
  saved_.reset();
  savedSteps_ = 0;
}

std::string LiveRecording::finish(const host::PanelSession* session, const std::vector<std::string>& hostModels) {
  if (!running_) return "";
  saved_.reset();
  savedSteps_ = 0;
  // An empty recording, a missing session or one that no longer fits in a script leaves no saved
  // script, only its reason.
  if (running_->empty()) {
    gone_ = "nothing was recorded";
  } else if (!session || !running_->fits()) {
    gone_ = "the recording outgrew the size of a script in one step";
  } else {
    saved_ = running_->script(scenario::reachedState(session->host()), hostModels);
    savedSteps_ = running_->steps();
  }
  running_.reset();
  // For example "12 steps" when kept, otherwise the reason just stored.
  return saved_ ? std::to_string(savedSteps_) + " steps" : gone_;
}

void LiveRecording::drop(std::string why) {
  running_.reset();
  saved_.reset();
  savedSteps_ = 0;
  gone_ = std::move(why);
}

Result<std::string> LiveRecording::script() const {
  if (running_) return Error{"the recording is still running; stop it first"};
  if (!saved_) return Error{gone_.empty() ? "nothing has been recorded" : gone_};
  return *saved_;
}

}  // namespace gb::view
