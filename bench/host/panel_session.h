// A gauge running in the stand-in panel: the module's life from load to
// kill, frames at the panel's rate, clicks dispatched through the mouse
// list, the host model's actions answering key events, and an event log.
// Host code never runs inside a module call: callbacks and handlers are
// called from here, between gauge routines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/event_log.h"
#include "host/frame.h"
#include "host/gauge_host.h"
#include "host/mouse_layout.h"
#include "host/model_actions.h"
#include "support/result.h"

namespace gb::host {

struct ClickOutcome {
  bool hit = false;
  size_t areaIndex = 0;
  uint32_t handler = 0;
  uint32_t result = 0;
  std::vector<KeyEvent> events;
  std::vector<std::string> eventNames;  // each event's name in the host model, or its id in hex
  std::vector<VariableChange> changes;
};

// Sees each frame that the passing of simulated time runs; an error stops
// the time there.
using FrameObserver = std::function<Status(const Frame& frame)>;

class PanelSession {
 public:
  struct Options {
    GaugeHost::Options host;
    // The first travelling variable's rate (0: at once); default: the model's.
    std::optional<double> rate;
    uint32_t installArgument = 0;
    uint32_t generateArgument = 0;
  };

  static Result<std::unique_ptr<PanelSession>> open(const std::string& path, Options options);

  // The session's life: opened, started, stopped. A start that fails
  // halfway leaves the gauge Failed: some of its routines ran, and it is
  // not started. A stopped or failed gauge may be started again: the panel
  // loads it anew (GaugeHost::reloadModule), so the module starts from its
  // file's image. Frames, clicks and the passing of time need a started
  // gauge and are refused otherwise.
  enum class State { Opened, Started, Stopped, Failed };

  // DllEntry (process attach), ModuleInit, GaugeInstall, GaugeInitialize,
  // after loading the module anew unless the session was only opened.
  // Does nothing if the gauge is already started.
  Status start();
  // GaugeKill, ModuleDeinit, DllEntry (process detach). Does nothing if the
  // gauge is not started.
  Status stop();
  State state() const { return state_; }

  // GaugeUpdate, the value callbacks, GaugeGenerate and GaugeDraw.
  Result<Frame> frame();
  const Frame& lastFrame() const { return lastFrame_; }

  // Hit-tests the registered mouse list at a gauge pixel and calls the
  // handler; its key events go to the model after it returns.
  Result<ClickOutcome> click(int x, int y);
  // The mouse list as it stands, if one is registered.
  Result<MouseLayout> mouseLayout() const;

  // Simulated time: the model moves and a frame runs every 1/18 s.
  Status advance(double seconds, const FrameObserver& onFrame = {});
  // The same passing of time one frame at a time: takes time off `left`
  // up to and including the next frame due, or all of it if none falls due.
  // advance(s) is advanceToFrame until nothing is left.
  Status advanceToFrame(double& left, const FrameObserver& onFrame = {});
  // Sets a host variable as the user, at any time. Refused for a token the
  // session does not know yet (the module names most of its variables as it
  // starts) and for a value outside the variable's range: checkVariable.
  Status setVariable(uint32_t token, double value);
  Status checkVariable(uint32_t token, double value) const;
  // Where a travelling variable goes, as its event puts it: with an
  // instant rate it is there at once. checkTarget: why not, if it may not.
  Status checkTarget(uint32_t token, double target);
  Status checkTravelling(uint32_t token);
  void setTarget(uint32_t token, double target);

  GaugeHost& host() { return *host_; }
  const GaugeHost& host() const { return *host_; }
  ModelActions& model() { return model_; }
  // What happened since the log was last taken.
  const std::vector<LogEntry>& log() const { return log_; }
  std::vector<LogEntry> takeLog() { return std::exchange(log_, {}); }
  void clearLog() { log_.clear(); }
  // Every key event the gauge sent, in order.
  const std::vector<KeyEvent>& keyEventsSent() const { return sent_; }
  double simulatedTime() const { return time_; }

 private:
  explicit PanelSession(std::unique_ptr<GaugeHost> host, Options options);
  void note(std::string text) { log_.emplace_back(NoteEntry{std::move(text)}); }
  void logChanges(const std::vector<VariableChange>& changes);
  void applyKeyEvents(const std::vector<KeyEvent>& events, std::vector<VariableChange>& changes);
  // `record` holds the element's record as the last frame decoded it.
  Result<ElementPlacement> place(const InstalledElement& element, ElementInfo& record);
  // Ok when the gauge is started; otherwise why `what` cannot be done.
  Status requireStarted(const char* what) const;
  // The steps of start(), from a freshly loaded module.
  Status runStart();

  std::unique_ptr<GaugeHost> host_;
  Options options_;
  ModelActions model_;
  State state_ = State::Opened;
  Frame lastFrame_;
  std::vector<ElementInfo> records_;  // the installed elements' records, as the last frame read them
  std::vector<LogEntry> log_;
  std::vector<KeyEvent> sent_;
  double time_ = 0.0;
  PanelClock clock_;
};

}  // namespace gb::host
