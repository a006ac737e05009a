/*
 * Owns the gauge thread and everything it touches: the PanelSession, the log, the recording, the
 * reload watch and the gdb stub. The thread's hooks load the module, advance one frame per period
 * while running in real time, and reload it when its file changes; request methods hand their work
 * to onGaugeThread. Every change to the gauge goes through perform, so the running recording sees
 * it, then collectLog and, when paused, a redraw. A fault keeps the session but sets error_, and
 * usable refuses further work until load runs again.
 */
#include "view/live_session.h"

#include <iostream>

#include <stdexcept>

#include "host/host_model_reader.h"
#include "support/number_text.h"

namespace gb::view {

namespace {

// Seconds per frame; the constructor converts it to the gauge clock's duration.
constexpr double kFramePeriod = 1.0 / host::kFrameRate;

// What the clock does each period, and the viewer's Step button once.
scenario::ScenarioStep oneFrame() { return {.kind = scenario::ScenarioStep::AdvanceFrames, .frames = 1}; }

// Whether two frames show the same picture, so an idle gauge does not make
// every page fetch a new image 18 times a second.
bool sameLook(const host::Frame& a, const host::Frame& b) {
  // Frames differ if their size, element count or any element's placement or picture fields
  // differ, compared in order.
  if (a.width != b.width || a.height != b.height || a.elements.size() != b.elements.size()) return false;
  for (size_t i = 0; i < a.elements.size(); ++i) {
    const host::ElementPlacement& p = a.elements[i];
    const host::ElementPlacement& q = b.elements[i];
    if (p.x != q.x || p.y != q.y || p.dx != q.dx || p.dy != q.dy || p.stripRow != q.stripRow ||
        p.imageFlags != q.imageFlags || p.picture != q.picture || p.window != q.window)
      return false;
  }
  return true;
}

}  // namespace

// The hooks capture this; tick advances only in real time, otherwise frames come from step and
// runFrames.
LiveSession::LiveSession(Options options) : options_(std::move(options)), running_(options_.running) {
  thread_ = std::make_unique<GaugeThread>(
      std::chrono::duration_cast<GaugeThread::Clock::duration>(std::chrono::duration<double>(kFramePeriod)),
      options_.watchInterval,
      GaugeThread::Hooks{.start = [this] { guarded(&LiveSession::start); },
                         .tick = [this] { if (options_.realTime) guarded(&LiveSession::tick); },
                         .watch = [this] { guarded(&LiveSession::watch); }});
}

// The thread goes first: its destructor runs queued work and joins, so no hook touches the session
// or the stub once they are being destroyed.
LiveSession::~LiveSession() {
  thread_.reset();
  if (gdb_) gdb_->finish(0);
}

Status LiveSession::followWithGdb(host::GaugeHost& host) {
  machine::Engine& engine = host.engine();
  // On a reload the existing stub follows the new engine; the first time the endpoint is parsed, a
  // stub listens, and the stub attaches with the image base and the module's entry address,
  // moduleBase plus entryRva.
  if (gdb_) return gdb_->follow(engine);
  Result<debug::GdbEndpoint> endpoint = debug::parseGdbEndpoint(options_.gdb);
  if (!endpoint) return endpoint.error();
  Result<std::unique_ptr<debug::GdbStub>> stub = debug::GdbStub::listen(*endpoint);
  if (!stub) return stub.error();
  gdb_ = std::move(*stub);
  // The viewer's own messages go to its standard error, as its start does.
  std::cerr << "gdb: waiting on " << endpoint->host << ":" << gdb_->port() << " (target remote " << endpoint->host
            << ":" << gdb_->port() << ")" << std::endl;
  return gdb_->attach(engine, host.file().imageBase, engine.moduleBase() + host.file().entryRva);
}

// Catches std::exception only; the message becomes a fault, so the module stops but the viewer
// keeps serving.
void LiveSession::guarded(void (LiveSession::*work)()) {
  // Work of the thread's own (not a request's) must not end the program:
  // what throws stops the module as a fault would.
  try {
    (this->*work)();
  } catch (const std::exception& e) {
    fault(std::string("internal error: ") + e.what());
  }
}

void LiveSession::start() { load(false); }

Status LiveSession::usable() const {
  // No session: load failed (error_ says why) or nothing is loaded yet.
  if (!session_) return Error{error_.empty() ? "no module is loaded" : error_};
  if (!error_.empty())
    return Error{"the module stopped after a fault: " + error_ + " (reset, or rebuild the module, to load it again)"};
  return Ok{};
}

void LiveSession::collectLog(bool live) {
  if (!session_) return;
  // takeLog hands over the pending entries; the recording reads them before the viewer log takes
  // them.
  std::vector<host::LogEntry> entries = session_->takeLog();
  // The recording reads the key events the gauge sent from the log.
  if (scenario::ScenarioRecording* recording = recording_.running()) recording->take(entries);
  log_.take(entries, session_->simulatedTime(), live);
}

void LiveSession::noteFrame() {
  if (!session_) return;
  // The count rises only when the picture changes, or for the first frame while the count is still
  // 0, so the page fetches a new image only then.
  if (sameLook(session_->lastFrame(), shown_) && frameCount_ != 0) return;
  shown_ = session_->lastFrame();
  ++frameCount_;
}

scenario::StepPerformed LiveSession::perform(const scenario::ScenarioStep& step) {
  // A recording without room for this step is ended before the step runs, so the step is not
  // recorded.
  if (scenario::ScenarioRecording* recording = recording_.running(); recording && !recording->hasRoomFor(step))
    endRecording("it reached the size bound of a script");
  scenario::StepPerformed done = scenario::performStep(*session_, step);
  // Only steps that succeeded go into the recording.
  if (scenario::ScenarioRecording* recording = recording_.running(); recording && done.status)
    recording->performed(step);
  return done;
}

// session_ stays, so the fault lines carry its simulated time; without a session they are stamped
// 0.
void LiveSession::fault(const std::string& message) {
  if (recording_.on()) {
    // What the module did after the fault cannot be played back.
    recording_.drop("the module faulted during the recording");
    log_.system("recording dropped: the module faulted", session_ ? session_->simulatedTime() : 0.0);
  }
  error_ = message;
  log_.settle(session_ ? session_->simulatedTime() : 0.0);
  log_.system("fault: " + message, session_ ? session_->simulatedTime() : 0.0);
}

void LiveSession::load(bool keepVariables) {
  // Any running recording ends first, since it cannot span two modules.
  endRecording(keepVariables ? "the module was reloaded" : "the module was reset");
  if (session_) {
    log_.settle(session_->simulatedTime());
    // A reload carries settings from the old session; a reset clears them below.
    if (keepVariables) carried_ = CarriedSettings::of(*session_);
  }
  if (!keepVariables) carried_ = {};
  watch_.loaded(stampOf(options_.path));
  session_.reset();
  error_.clear();
  shown_ = {};
  ++loadCount_;
  // Raised on every load, so the page sees a new frame number even if the first frame looks like
  // the last.
  ++frameCount_;
  // The first load logs "loaded ", a reload "reloaded ", a later reset "reset: loaded ".
  const std::string what = loadCount_ == 1 ? "loaded " : keepVariables ? "reloaded " : "reset: loaded ";

  // On this or any failure below session_ stays null and error_ holds why, which usable reports.
  Result<std::shared_ptr<const host::HostModel>> model = host::hostModelWith(options_.hostModels);
  if (!model) {
    error_ = model.error().message;
    log_.system("cannot read the host model: " + error_, 0.0);
    return;
  }
  host::PanelSession::Options sessionOptions;
  sessionOptions.host.model = *model;
  sessionOptions.host.engine = options_.engine;
  sessionOptions.host.symbols = options_.symbols;
  Result<std::unique_ptr<host::PanelSession>> opened = host::PanelSession::open(options_.path, sessionOptions);
  if (!opened) {
    error_ = opened.error().message;
    log_.system("cannot load the module: " + error_, 0.0);
    return;
  }
  host::PanelSession& s = **opened;
  if (!options_.gdb.empty())
    if (Status followed = followWithGdb(s.host()); !followed) {
      error_ = followed.error().message;
      log_.system("cannot wait for gdb: " + error_, 0.0);
      return;
    }
  // Rates go on before start; variables and targets only after it, once the module has named its
  // variables.
  carried_.applyBeforeStart(s);
  // Entries logged up to here are discarded, so collectLog only takes those from after start
  // onwards.
  s.clearLog();
  // Set before start, so a fault during start can read the session's time.
  session_ = std::move(*opened);
  log_.system(what + options_.path + (keepVariables && !carried_.variables.empty() ? " (variables kept)" : ""), 0.0);
  if (Status started = s.start(); !started) return fault(started.error().message);
  carried_.applyAfterStart(s);
  // Again discarded, so the first collectLog starts with the first frame.
  s.clearLog();
  Result<host::Frame> first = s.frame();
  collectLog(false);
  if (!first) return fault(first.error().message);
  noteFrame();
}

void LiveSession::tick() {
  // Paused, faulted or unloaded: the tick does nothing.
  if (!running_ || !usable()) return;
  scenario::StepPerformed advanced = perform(oneFrame());
  collectLog(true);
  if (!advanced.status) return fault(advanced.status.error().message);
  // Once no variable is travelling, the log is settled at the current time.
  if (!session_->model().moving()) log_.settle(session_->simulatedTime());
  noteFrame();
}

void LiveSession::watch() {
  // Reloads keep variables, rates and targets.
  if (watch_.shouldReload(stampOf(options_.path))) load(true);
}

void LiveSession::redrawIfPaused() {
  if (running_ || !usable()) return;
  // Time stands still; the picture follows what was just changed.
  Result<host::Frame> frame = session_->frame();
  collectLog(false);
  if (!frame) return fault(frame.error().message);
  noteFrame();
}

// Called on the gauge thread by click and clickArea; a refused step returns its error without a
// fault, any other failure faults and the report carries error_ instead.
Result<ClickReport> LiveSession::clickAt(int x, int y) {
  if (Status u = usable(); !u) return u.error();
  scenario::StepPerformed done = perform({.kind = scenario::ScenarioStep::Click, .x = x, .y = y});
  if (done.refused) return done.status.error();
  collectLog(false);
  ++clicks_;
  ClickReport report;
  if (!done.status) {
    fault(done.status.error().message);
    report.fault = error_;
    return report;
  }
  report.outcome = std::move(done.click);
  keyEvents_ += report.outcome.events.size();
  if (report.outcome.handler)
    report.handlerName = session_->host().engine().describeAddress(report.outcome.handler);
  redrawIfPaused();
  return report;
}

Result<ClickReport> LiveSession::click(int x, int y) {
  return onGaugeThread([&] { return clickAt(x, y); });
}

Result<ClickReport> LiveSession::clickArea(size_t index) {
  return onGaugeThread([&]() -> Result<ClickReport> {
    if (Status u = usable(); !u) return u.error();
    Result<host::MouseLayout> layout = session_->mouseLayout();
    if (!layout) return layout.error();
    std::string known;
    for (const host::ChildArea& child : layout->children) {
      if (child.index == index) {
        if (child.box.empty()) return Error{"mouse area " + std::to_string(index) + " has an empty box: no pixel clicks it"};
        // Clicks the box's middle pixel: width 5 at x 10 gives 12, width 4 gives 11, the left of
        // the two middles.
        return clickAt(child.box.x + (child.box.width - 1) / 2, child.box.y + (child.box.height - 1) / 2);
      }
      // Collects the indexes seen, such as "0, 2, 3", for the error below.
      known += (known.empty() ? "" : ", ") + std::to_string(child.index);
    }
    return Error{"the mouse list has no clickable area " + std::to_string(index) + " (its areas: " + known + ")"};
  });
}

ActionStatus LiveSession::setVariable(uint32_t token, double value) {
  return onGaugeThread([&]() -> ActionStatus {
    if (Status u = usable(); !u) return {u};
    scenario::StepPerformed done = perform({.kind = scenario::ScenarioStep::Set, .token = token, .value = value});
    collectLog(false);
    // The caller gets the step's status and whether it was refused.
    if (!done.status) return {done.status, done.refused};
    redrawIfPaused();
    return {};
  });
}

// The step for a travelling variable: its token only when it is not the
// gauge's first, so that a recording writes `rate 0` for quandel's lever.
uint32_t LiveSession::travelStepToken(uint32_t token) {
  // The gauge's first travelling variable becomes 0, as ModelRequest uses 0 for it.
  const std::optional<uint32_t> primary = session_->model().primaryTravel();
  return primary && token == *primary ? 0 : token;
}

std::string LiveSession::travelLabel(uint32_t token) {
  const std::optional<uint32_t> primary = session_->model().primaryTravel();
  // Token 0 stands for the first travelling variable; with none, a generic phrase is used.
  const uint32_t shown = token ? token : primary.value_or(0);
  return shown ? session_->host().variableLabel(shown) : "the travelling variable";
}

ActionStatus LiveSession::setRate(uint32_t token, double unitsPerSecond) {
  return onGaugeThread([&]() -> ActionStatus {
    if (Status u = usable(); !u) return {u};
    scenario::StepPerformed done =
        perform({.kind = scenario::ScenarioStep::Rate, .token = travelStepToken(token), .value = unitsPerSecond});
    if (!done.status) return {done.status, done.refused};
    // A rate of 0 or below is logged as "instant".
    log_.system("travel rate of " + travelLabel(token) + ": " +
                    (unitsPerSecond > 0 ? formatNumber(unitsPerSecond) + " per second" : std::string("instant")),
                session_->simulatedTime());
    return {};
  });
}

ActionStatus LiveSession::setTarget(uint32_t token, double target) {
  return onGaugeThread([&]() -> ActionStatus {
    if (Status u = usable(); !u) return {u};
    scenario::StepPerformed done =
        perform({.kind = scenario::ScenarioStep::Target, .token = travelStepToken(token), .value = target});
    if (!done.status) return {done.status, done.refused};
    log_.system("target of " + travelLabel(token) + ": " + formatNumber(target), session_->simulatedTime());
    // An instant lever is there at once; the paused picture follows it.
    collectLog(false);
    redrawIfPaused();
    return {};
  });
}

void LiveSession::setRunning(bool running) {
  onGaugeThread([&] {
    // Unchanged state logs nothing; no session is needed, its time defaults to 0.
    if (running_ == running) return;
    running_ = running;
    const double time = session_ ? session_->simulatedTime() : 0.0;
    log_.settle(time);
    log_.system(running ? "running" : "paused", time);
  });
}

Status LiveSession::step() {
  return onGaugeThread([&]() -> Status {
    if (Status u = usable(); !u) return u;
    scenario::StepPerformed advanced = perform(oneFrame());
    // Stepped frames are logged as they come, not folded.
    collectLog(false);
    if (!advanced.status) {
      fault(advanced.status.error().message);
      return Error{error_};
    }
    noteFrame();
    return Ok{};
  });
}

void LiveSession::runFrames(int count) {
  onGaugeThread([&] {
    // Each frame is a guarded tick, which does nothing when paused or faulted, so fewer than count
    // frames may pass; realTime does not matter here.
    for (int i = 0; i < count; ++i) guarded(&LiveSession::tick);
  });
}

void LiveSession::reset() {
  // load(false) discards carried settings, so the module starts fresh.
  onGaugeThread([&] { load(false); });
}

}  // namespace gb::view
