// The live session's recording commands: start, stop, checkpoints and the
// saved script, and what ends a recording.
#include <filesystem>

#include "view/live_session.h"

namespace gb::view {

void LiveSession::endRecording(const std::string& why) {
  if (!recording_.on()) return;
  const double time = session_ ? session_->simulatedTime() : 0.0;
  // By absolute path: the saved script may be played from anywhere.
  std::vector<std::string> models;
  for (const std::string& file : options_.hostModels) models.push_back(std::filesystem::absolute(file).string());
  const std::string kept = recording_.finish(session_.get(), models);
  log_.settle(time);
  log_.system("recording stopped" + (why.empty() ? "" : " (" + why + ")") + ": " + kept, time);
}

Status LiveSession::startRecording() {
  return onGaugeThread([&]() -> Status {
    if (recording_.on()) return Error{"a recording is already running; stop it first"};
    // The lever's detent lives in the module's memory, which no step can
    // set: a recording starts from a freshly loaded module.
    load(false);
    if (Status u = usable(); !u) return u;
    recording_.start();
    log_.system("recording from a freshly loaded module", session_->simulatedTime());
    return Ok{};
  });
}

Status LiveSession::stopRecording() {
  return onGaugeThread([&]() -> Status {
    if (!recording_.on()) return Error{"nothing is being recorded"};
    endRecording("");
    return Ok{};
  });
}

template <class Check>
Status LiveSession::checkpoint(Check check, const std::string& what) {
  return onGaugeThread([&]() -> Status {
    if (!recording_.on()) return Error{"nothing is being recorded; a checkpoint goes into a recording"};
    if (Status u = usable(); !u) return u;
    if (!check(*recording_.running())) {
      endRecording("it reached the size bound of a script");
      return Error{"the recording reached the size bound of a script and stopped"};
    }
    log_.system("recording: " + what, session_->simulatedTime());
    return Ok{};
  });
}

Status LiveSession::checkFrame() {
  return checkpoint([](scenario::ScenarioRecording& r) { return r.checkFrame(); }, "frame checked");
}

Status LiveSession::checkVariables() {
  return checkpoint([this](scenario::ScenarioRecording& r) { return r.checkVariables(session_->host().variables()); },
                    "variables checked");
}

Result<std::string> LiveSession::recordedScript() {
  return onGaugeThread([&] { return recording_.script(); });
}

}  // namespace gb::view
