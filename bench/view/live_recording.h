// The viewer's recording: the one running, if any, and the script of the
// last one finished, or why there is none to save.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/panel_session.h"
#include "scenario/scenario_recording.h"
#include "support/result.h"

namespace gb::view {

class LiveRecording {
 public:
  bool on() const { return running_.has_value(); }
  // Steps of the running recording, or of the saved one.
  size_t steps() const { return running_ ? running_->steps() : savedSteps_; }
  bool saved() const { return saved_.has_value(); }

  // A fresh recording; the one saved before is dropped.
  void start();
  // The running recording, or null.
  scenario::ScenarioRecording* running() { return running_ ? &*running_ : nullptr; }
  // Ends the running recording, keeping its script with the state `session`
  // reached; answers what to log: "N steps", or why nothing was kept.
  // `hostModels`: the host model files the viewer runs with, which the
  // script names at its top so that it plays back with them.
  std::string finish(const host::PanelSession* session, const std::vector<std::string>& hostModels = {});
  // Drops the running recording and anything saved: `why` says what made it
  // impossible to play back.
  void drop(std::string why);
  // The last finished recording as a scenario script.
  Result<std::string> script() const;

 private:
  std::optional<scenario::ScenarioRecording> running_;
  std::optional<std::string> saved_;
  size_t savedSteps_ = 0;
  std::string gone_;  // why there is no recording to save
};

}  // namespace gb::view
