// The one gauge the viewer shows, alive: a panel session running in real
// time at the panel's frame rate on its gauge thread (view/gauge_thread.h),
// the only thread that ever touches the emulated module; the commands here
// hand their work to it and wait. What the user does to the gauge is done as
// scenario steps, the way a script does it, so a recording plays back. The same thread watches the module's file
// and reloads it when it changes, keeping the host variables; a module that
// fails to load or faults is kept as an error to show, and the session waits
// for the next change or a reset.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "debug/gdb_stub.h"
#include "host/panel_session.h"
#include "scenario/scenario.h"
#include "scenario/scenario_runner.h"
#include "support/file_stamp.h"
#include "view/carried_settings.h"
#include "view/gauge_thread.h"
#include "view/live_recording.h"
#include "view/session_snapshot.h"
#include "view/view_log.h"

namespace gb::view {

class LiveSession {
 public:
  struct Options {
    std::string path;
    machine::EngineKind engine = machine::EngineKind::Unicorn;
    bool running = true;
    std::chrono::milliseconds watchInterval{300};
    std::string symbols;  // empty: MODULE.sym beside the module, if there
    std::vector<std::string> hostModels;  // over the built-in host model, read at each load
    // --gdb [HOST:]PORT: the first load waits for gdb before the module's
    // first call; later loads (reload, reset) stay under the same gdb.
    std::string gdb;
    // false: no frame passes by the clock, only by runFrames, so that a test
    // drives a running session's time and can replay it.
    bool realTime = true;
  };

  explicit LiveSession(Options options);
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  SessionSnapshot snapshot(uint64_t logSince, size_t logLimit = 300);
  Result<ClickReport> click(int x, int y);
  // Clicks the middle of a mouse area's box, by its index in the list.
  Result<ClickReport> clickArea(size_t index);
  // Refused where the loaded gauge does not have the variable or the value
  // lies outside its range.
  ActionStatus setVariable(uint32_t token, double value);
  // Units of variable 326 per second; 0 moves the lever at once.
  // `token` 0: the gauge's first travelling variable.
  ActionStatus setRate(uint32_t token, double unitsPerSecond);
  ActionStatus setRate(double unitsPerSecond) { return setRate(0, unitsPerSecond); }
  // Where variable 326 travels to, as a set event would put it.
  ActionStatus setTarget(uint32_t token, double target);
  ActionStatus setTarget(double target) { return setTarget(0, target); }
  void setRunning(bool running);
  // One frame of simulated time (1/18 s), for a paused viewer.
  Status step();
  // `count` frame periods passing, each as the clock's would (nothing
  // moves while paused): for a session whose time is not real.
  void runFrames(int count);
  // Loads the module afresh, with every variable at rest.
  void reset();

  // Recording: starts from a fresh module (a reset) and records what the
  // user does until stopped, or until a reset, a reload or a fault ends it.
  Status startRecording();
  Status stopRecording();
  // The last finished recording as a scenario script.
  Result<std::string> recordedScript();
  // Checkpoints in the running recording: the frame as it is now (an
  // `expect frame checkN`, whose golden picture play --update-golden
  // creates), or every variable the session knows at its value now.
  Status checkFrame();
  Status checkVariables();

 private:
  uint32_t travelStepToken(uint32_t token);
  std::string travelLabel(uint32_t token);
  // Runs `work` on the gauge thread and waits for its result.
  template <class F>
  auto onGaugeThread(F work) -> decltype(work()) {
    return thread_->call(std::move(work));
  }
  void guarded(void (LiveSession::*work)());

  // Gauge-thread work.
  void load(bool keepVariables);
  void start();
  void tick();
  void watch();
  void fault(const std::string& message);
  void collectLog(bool live);
  void redrawIfPaused();
  void noteFrame();
  Status usable() const;
  Result<ClickReport> clickAt(int x, int y);
  // Ends the running recording, keeping its script; `why` tells what ended it.
  void endRecording(const std::string& why);
  // Each user action, and each frame of time, is a scenario step: performed
  // through the scenario runner, which checks its values and acts in one
  // call, and recorded as performed. A recording with no room for the step
  // ends before it.
  scenario::StepPerformed perform(const scenario::ScenarioStep& step);
  // Adds a checkpoint to the running recording; `what` is for the log.
  template <class Check>
  Status checkpoint(Check check, const std::string& what);

  Options options_;
  // Gauge-thread state.
  std::unique_ptr<host::PanelSession> session_;
  std::unique_ptr<debug::GdbStub> gdb_;  // with --gdb, once gdb has connected
  Status followWithGdb(host::GaugeHost& host);
  std::string error_;
  bool running_ = true;
  uint64_t loadCount_ = 0;
  uint64_t frameCount_ = 0;
  uint64_t clicks_ = 0;
  uint64_t keyEvents_ = 0;
  host::Frame shown_;
  ViewLog log_;
  ReloadWatch watch_;
  CarriedSettings carried_;  // what the last reload kept, shown while no module is loaded
  LiveRecording recording_;
  // Last, so it stops before the state it works on goes.
  std::unique_ptr<GaugeThread> thread_;
};

}  // namespace gb::view
