#include "view/live_session.h"

#include <stdexcept>

#include "record_layout.h"
#include "support/number_text.h"

namespace gb::view {

namespace layout = quandel::layout;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFramePeriod = 1.0 / panel::kFrameRate;

// Whether two frames show the same picture, so an idle gauge does not make
// every page fetch a new image 18 times a second.
bool sameLook(const panel::Frame& a, const panel::Frame& b) {
  if (a.width != b.width || a.height != b.height || a.elements.size() != b.elements.size()) return false;
  for (size_t i = 0; i < a.elements.size(); ++i) {
    const panel::ElementPlacement& p = a.elements[i];
    const panel::ElementPlacement& q = b.elements[i];
    if (p.x != q.x || p.y != q.y || p.dx != q.dx || p.dy != q.dy || p.stripRow != q.stripRow ||
        p.imageFlags != q.imageFlags || p.picture != q.picture || p.window != q.window)
      return false;
  }
  return true;
}

}  // namespace

LiveSession::LiveSession(Options options) : options_(std::move(options)), running_(options_.running) {
  thread_ = std::thread([this] { threadMain(); });
}

LiveSession::~LiveSession() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

template <class F>
auto LiveSession::onGaugeThread(F work) -> decltype(work()) {
  using R = decltype(work());
  auto task = std::make_shared<std::packaged_task<R()>>(std::move(work));
  std::future<R> result = task->get_future();
  {
    std::lock_guard lock(mutex_);
    if (stopping_) throw std::runtime_error("the viewer is shutting down");
    work_.push_back([task] { (*task)(); });
  }
  wake_.notify_one();
  return result.get();
}

void LiveSession::guarded(const std::function<void()>& work) {
  // Work of the thread's own (not a request's) must not end the program:
  // what throws stops the module as a fault would.
  try {
    work();
  } catch (const std::exception& e) {
    fault(std::string("internal error: ") + e.what());
  }
}

void LiveSession::threadMain() {
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFramePeriod));
  guarded([this] { load(false); });
  auto nextTick = Clock::now() + period;
  auto nextWatch = Clock::now() + options_.watchInterval;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait_until(lock, std::min(nextTick, nextWatch), [&] { return stopping_ || !work_.empty(); });
    // Work left in the queue runs even when stopping, so no caller waits forever.
    while (!work_.empty()) {
      std::function<void()> job = std::move(work_.front());
      work_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
    if (stopping_) break;
    const auto now = Clock::now();
    lock.unlock();
    if (now >= nextTick) {
      guarded([this] { tick(); });
      nextTick += period;
      if (nextTick < now) nextTick = now + period;  // fell behind: skip, do not race to catch up
    }
    if (now >= nextWatch) {
      guarded([this] { watch(); });
      nextWatch = now + options_.watchInterval;
    }
    lock.lock();
  }
}

Status LiveSession::usable() const {
  if (!session_) return Error{error_.empty() ? "no module is loaded" : error_};
  if (!error_.empty())
    return Error{"the module stopped after a fault: " + error_ + " (reset, or rebuild the module, to load it again)"};
  return Ok{};
}

void LiveSession::collectLog(bool live) {
  if (!session_) return;
  std::vector<panel::LogEntry> entries = session_->takeLog();
  // The recording reads its clicks and the key events they sent from the log.
  if (recording_) recording_->take(entries);
  log_.take(entries, session_->simulatedTime(), live);
}

void LiveSession::noteFrame() {
  if (!session_) return;
  if (sameLook(session_->lastFrame(), shown_) && frameCount_ != 0) return;
  shown_ = session_->lastFrame();
  ++frameCount_;
}

void LiveSession::endRecording(const std::string& why) {
  if (!recording_) return;
  const double time = session_ ? session_->simulatedTime() : 0.0;
  if (recording_->empty()) {
    recorded_.reset();
    recordedSteps_ = 0;
    recordingGone_ = "nothing was recorded";
  } else if (!session_ || !recording_->fits()) {
    recorded_.reset();
    recordedSteps_ = 0;
    recordingGone_ = "the recording outgrew the size of a script in one step";
  } else {
    recorded_ = recording_->script(session_->host().variable(layout::kArmFlagVariable),
                                   session_->host().variable(layout::kLeverPositionVariable));
    recordedSteps_ = recording_->steps();
  }
  recording_.reset();
  log_.settle(time);
  log_.system("recording stopped" + (why.empty() ? "" : " (" + why + ")") + ": " +
                  (recorded_ ? std::to_string(recordedSteps_) + " steps" : recordingGone_),
              time);
}

template <class Record>
void LiveSession::record(Record step) {
  if (recording_ && !step(*recording_)) endRecording("it reached the size bound of a script");
}

void LiveSession::fault(const std::string& message) {
  if (recording_) {
    // What the module did after the fault cannot be played back.
    recording_.reset();
    recorded_.reset();
    recordedSteps_ = 0;
    recordingGone_ = "the module faulted during the recording";
    log_.system("recording dropped: the module faulted", session_ ? session_->simulatedTime() : 0.0);
  }
  error_ = message;
  log_.settle(session_ ? session_->simulatedTime() : 0.0);
  log_.system("fault: " + message, session_ ? session_->simulatedTime() : 0.0);
}

void LiveSession::load(bool keepVariables) {
  endRecording(keepVariables ? "the module was reloaded" : "the module was reset");
  if (session_) {
    log_.settle(session_->simulatedTime());
    if (keepVariables) {
      carried_ = session_->host().variables();
      carriedRate_ = session_->model().rate();
      carriedTarget_ = session_->model().target();
    }
  }
  if (!keepVariables) {
    carried_.clear();
    carriedRate_ = panel::SpeedBrakeModel::kDefaultRate;
    carriedTarget_.reset();
  }
  watch_.loaded(stampOf(options_.path));
  session_.reset();
  error_.clear();
  shown_ = {};
  ++loadCount_;
  ++frameCount_;
  const std::string what = loadCount_ == 1 ? "loaded " : keepVariables ? "reloaded " : "reset: loaded ";

  panel::PanelSession::Options sessionOptions;
  sessionOptions.host.engine = options_.engine;
  sessionOptions.host.symbols = options_.symbols;
  Result<std::unique_ptr<panel::PanelSession>> opened = panel::PanelSession::open(options_.path, sessionOptions);
  if (!opened) {
    error_ = opened.error().message;
    log_.system("cannot load the module: " + error_, 0.0);
    return;
  }
  panel::PanelSession& s = **opened;
  s.model().setRate(carriedRate_);
  s.clearLog();
  session_ = std::move(*opened);
  log_.system(what + options_.path + (keepVariables && !carried_.empty() ? " (variables kept)" : ""), 0.0);
  if (Status started = s.start(); !started) return fault(started.error().message);
  // The module names its variables as it starts; those it still has keep
  // their values, in their ranges, before the first frame.
  for (const auto& [token, value] : carried_)
    if (s.checkVariable(token, value)) (void)s.setVariable(token, value);
  if (carriedTarget_) s.model().setTarget(*carriedTarget_);
  s.clearLog();
  Result<panel::Frame> first = s.frame();
  collectLog(false);
  if (!first) return fault(first.error().message);
  noteFrame();
}

void LiveSession::tick() {
  if (!running_ || !usable()) return;
  Status advanced = session_->advance(kFramePeriod);
  collectLog(true);
  if (!advanced) return fault(advanced.error().message);
  if (recording_) recording_->frames(1);
  if (!session_->model().moving()) log_.settle(session_->simulatedTime());
  noteFrame();
}

void LiveSession::watch() {
  if (watch_.shouldReload(stampOf(options_.path))) load(true);
}

void LiveSession::redrawIfPaused() {
  if (running_ || !usable()) return;
  // Time stands still; the picture follows what was just changed.
  Result<panel::Frame> frame = session_->frame();
  collectLog(false);
  if (!frame) return fault(frame.error().message);
  noteFrame();
}

Result<ClickReport> LiveSession::clickAt(int x, int y) {
  if (Status u = usable(); !u) return u.error();
  record([](const panel::ScenarioRecording& r) { return r.hasRoom(); });
  Result<panel::ClickOutcome> outcome = session_->click(x, y);
  collectLog(false);
  ++clicks_;
  ClickReport report;
  if (!outcome) {
    fault(outcome.error().message);
    report.fault = error_;
    return report;
  }
  report.outcome = std::move(*outcome);
  keyEvents_ += report.outcome.events.size();
  if (report.outcome.handler)
    report.handlerName = session_->host().engine().describeAddress(report.outcome.handler);
  redrawIfPaused();
  return report;
}

SessionSnapshot LiveSession::snapshot(uint64_t logSince, size_t logLimit) {
  return onGaugeThread([&] {
    SessionSnapshot s;
    s.path = options_.path;
    s.loaded = session_ != nullptr;
    s.error = error_;
    s.running = running_;
    s.loadCount = loadCount_;
    s.frameCount = frameCount_;
    s.frame = shown_;
    s.clicks = clicks_;
    s.keyEvents = keyEvents_;
    s.log = log_.since(logSince, logLimit);
    s.logNext = s.log.empty() ? log_.next() : s.log.back().seq + 1;
    s.recording = recording_.has_value();
    s.recordedSteps = recording_ ? recording_->steps() : recordedSteps_;
    s.recordingSaved = recorded_.has_value();
    if (session_) {
      s.time = session_->simulatedTime();
      s.variables = session_->host().variables();
      for (const auto& [token, value] : s.variables)
        if (std::optional<panel::ValueRange> range = session_->host().variableRange(token)) s.ranges[token] = *range;
      s.rate = session_->model().rate();
      s.target = session_->model().target();
      s.moving = session_->model().moving();
      if (Result<panel::MouseLayout> layout = session_->mouseLayout()) {
        s.parent = layout->parent;
        for (const panel::ChildArea& child : layout->children) {
          AreaView area{child.index, child.box, child.record, ""};
          if (child.record.handler)
            area.handlerName = session_->host().engine().describeAddress(child.record.handler);
          s.areas.push_back(std::move(area));
        }
      }
    } else {
      s.variables = carried_;
      s.rate = carriedRate_;
      s.target = carriedTarget_.value_or(0.0);
    }
    return s;
  });
}

Result<ClickReport> LiveSession::click(int x, int y) {
  return onGaugeThread([&] { return clickAt(x, y); });
}

Result<ClickReport> LiveSession::clickArea(size_t index) {
  return onGaugeThread([&]() -> Result<ClickReport> {
    if (Status u = usable(); !u) return u.error();
    Result<panel::MouseLayout> layout = session_->mouseLayout();
    if (!layout) return layout.error();
    std::string known;
    for (const panel::ChildArea& child : layout->children) {
      if (child.index == index) {
        if (child.box.empty()) return Error{"mouse area " + std::to_string(index) + " has an empty box: no pixel clicks it"};
        return clickAt(child.box.x + (child.box.width - 1) / 2, child.box.y + (child.box.height - 1) / 2);
      }
      known += (known.empty() ? "" : ", ") + std::to_string(child.index);
    }
    return Error{"the mouse list has no clickable area " + std::to_string(index) + " (its areas: " + known + ")"};
  });
}

Status LiveSession::checkVariable(uint32_t token, double value) {
  return onGaugeThread([&]() -> Status { return session_ ? session_->checkVariable(token, value) : Status(Ok{}); });
}

Status LiveSession::setVariable(uint32_t token, double value) {
  return onGaugeThread([&]() -> Status {
    if (Status u = usable(); !u) return u;
    if (Status s = session_->checkVariable(token, value); !s) return s;
    record([&](panel::ScenarioRecording& r) { return r.set(token, value); });
    Status set = session_->setVariable(token, value);
    collectLog(false);
    if (!set) return set;
    redrawIfPaused();
    return Ok{};
  });
}

Status LiveSession::setRate(double unitsPerSecond) {
  return onGaugeThread([&]() -> Status {
    if (Status u = usable(); !u) return u;
    record([&](panel::ScenarioRecording& r) { return r.rate(unitsPerSecond); });
    session_->model().setRate(unitsPerSecond);
    log_.system("lever travel rate: " + (unitsPerSecond > 0 ? formatNumber(unitsPerSecond) + " per second" : std::string("instant")),
                session_->simulatedTime());
    return Ok{};
  });
}

Status LiveSession::setTarget(double target) {
  return onGaugeThread([&]() -> Status {
    if (Status u = usable(); !u) return u;
    record([&](panel::ScenarioRecording& r) { return r.target(target); });
    session_->setLeverTarget(target);
    log_.system("lever target: " + formatNumber(target), session_->simulatedTime());
    return Ok{};
  });
}

void LiveSession::setRunning(bool running) {
  onGaugeThread([&] {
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
    Status advanced = session_->advance(kFramePeriod);
    // Stepped frames are logged as they come, not folded.
    collectLog(false);
    if (!advanced) {
      fault(advanced.error().message);
      return Error{error_};
    }
    if (recording_) recording_->frames(1);
    noteFrame();
    return Ok{};
  });
}

void LiveSession::reset() {
  onGaugeThread([&] { load(false); });
}

Status LiveSession::startRecording() {
  return onGaugeThread([&]() -> Status {
    if (recording_) return Error{"a recording is already running; stop it first"};
    // The lever's detent lives in the module's memory, which no step can
    // set: a recording starts from a freshly loaded module.
    load(false);
    if (Status u = usable(); !u) return u;
    recording_.emplace();
    recorded_.reset();
    recordedSteps_ = 0;
    log_.system("recording from a freshly loaded module", session_->simulatedTime());
    return Ok{};
  });
}

Status LiveSession::stopRecording() {
  return onGaugeThread([&]() -> Status {
    if (!recording_) return Error{"nothing is being recorded"};
    endRecording("");
    return Ok{};
  });
}

Result<std::string> LiveSession::recordedScript() {
  return onGaugeThread([&]() -> Result<std::string> {
    if (recording_) return Error{"the recording is still running; stop it first"};
    if (!recorded_) return Error{recordingGone_.empty() ? "nothing has been recorded" : recordingGone_};
    return *recorded_;
  });
}

}  // namespace gb::view
