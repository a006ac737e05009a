/*
 * Drives a loaded gauge module through its life and through simulated panel time. start runs
 * DllEntry attach, the init hook, GaugeInstall and GaugeInitialize, and it reloads the module
 * first after a stop or a failure. frame runs GaugeUpdate, places each installed element from its
 * record and value callbacks, then runs generate and draw. click hit-tests the mouse list, calls
 * the handler and feeds the key events it raised to the model. advance cuts time at frame
 * boundaries, moving the model's travelling variables and running a frame when one falls due,
 * while state_ gates frames, clicks and time.
 */
#include "host/panel_session.h"

#include <algorithm>
#include <cmath>

#include "support/byte_reader.h"
#include "host/variable_ranges.h"
#include "support/number_text.h"

namespace gb::host {

namespace {

// Windows' notification reasons for the library entry.
constexpr uint32_t kProcessAttach = 1;
constexpr uint32_t kProcessDetach = 0;

}  // namespace

Result<std::unique_ptr<PanelSession>> PanelSession::open(const std::string& path, Options options) {
  Result<std::unique_ptr<GaugeHost>> host = GaugeHost::load(path, options.host);
  if (!host) return host.error();
  return std::unique_ptr<PanelSession>(new PanelSession(std::move(*host), std::move(options)));
}

// host_ is declared before model_, so it is already set when model_ is built from it; the rate
// option is applied only when one is given.
PanelSession::PanelSession(std::unique_ptr<GaugeHost> host, Options options)
    : host_(std::move(host)), options_(std::move(options)), model_(*host_) {
  if (options_.rate) model_.setRate(*options_.rate);
}

Status PanelSession::requireStarted(const char* what) const {
  switch (state_) {
    case State::Started: return Ok{};
    case State::Opened: return Error{std::string(what) + ": the gauge is not started yet"};
    case State::Stopped: return Error{std::string(what) + ": the gauge has been stopped (GaugeKill ran)"};
    case State::Failed: return Error{std::string(what) + ": the gauge failed to start"};
  }
  return Ok{};
}

Status PanelSession::start() {
  if (state_ == State::Started) return Ok{};
  // Failed until every step has run: a step that fails leaves routines of
  // the module run and others not.
  const bool fresh = state_ == State::Opened;
  state_ = State::Failed;
  // Only a session that was just opened skips the reload, because its module came fresh from open.
  if (!fresh)
    if (Status s = host_->reloadModule(); !s) return withContext("loading the gauge anew", s.error());
  if (Status s = runStart(); !s) return s;
  state_ = State::Started;
  return Ok{};
}

Status PanelSession::runStart() {
  Result<uint32_t> attached = host_->callEntry(kProcessAttach);
  if (!attached) return attached.error();
  // A zero from DllEntry counts as a refusal, and the later start steps never run.
  if (*attached == 0) return Error{"DllEntry: the module refused process attach (returned 0)"};
  if (Status s = host_->callInitHook(); !s) return s;
  if (Status s = host_->gaugeInstall(options_.installArgument); !s) return s;
  return host_->gaugeInitialize();
}

Status PanelSession::stop() {
  if (state_ != State::Started) return Ok{};
  // Stopped is set before GaugeKill runs, so even a stop that fails partway leaves a state from
  // which start loads the module anew.
  state_ = State::Stopped;
  if (Status s = host_->gaugeKill(); !s) return s;
  if (Status s = host_->callDeinitHook(); !s) return s;
  Result<uint32_t> detached = host_->callEntry(kProcessDetach);
  if (!detached) return detached.error();
  return Ok{};
}

Result<ElementPlacement> PanelSession::place(const InstalledElement& element, ElementInfo& record) {
  // The record is the module's to change between frames; it is read every
  // frame and decoded again when it did.
  if (Status s = refreshElementRecord(host_->engine(), element.address, record); !s) return s.error();
  // An axis's value is its callback's result where it has one.
  double values[2] = {0.0, 0.0};
  // Pointers let one loop handle both axes; an axis the record lacks places at 0.0.
  const std::optional<AxisInfo>* axes[2] = {&record.xAxis, &record.yAxis};
  for (int i = 0; i < 2; ++i) {
    const std::optional<AxisInfo>& axis = *axes[i];
    if (!axis) continue;
    values[i] = axis->variable.value;
    if (axis->callback) {
      Result<double> result = host_->callValueCallback(axis->callback, axis->address);
      if (!result) return result.error();
      values[i] = *result;
    }
  }
  return placeElement(record, element.picture, element.window, values[0], values[1]);
}

Result<Frame> PanelSession::frame() {
  if (Status s = requireStarted("frame"); !s) return s.error();
  // The services one frame calls are nobody's record once the frame is
  // drawn: kept, they would grow with every frame of a long run.
  host_->clearLog();
  if (Status s = host_->gaugeUpdate(); !s) return s.error();
  Frame frame;
  const std::vector<InstalledElement>& installed = host_->installedElements();
  frame.elements.reserve(installed.size());
  // records_ keeps one slot per installed element across frames; resize keeps the earlier slots by
  // index when the count changes.
  records_.resize(installed.size());
  for (size_t i = 0; i < installed.size(); ++i) {
    Result<ElementPlacement> placement = place(installed[i], records_[i]);
    if (!placement) return placement.error();
    frame.elements.push_back(std::move(*placement));
  }
  if (Status s = host_->gaugeGenerate(options_.generateArgument); !s) return s.error();
  if (Status s = host_->gaugeDraw(); !s) return s.error();
  // The frame takes its size from the first element's picture; with no elements or no picture it
  // keeps Frame's defaults.
  if (!frame.elements.empty() && frame.elements[0].picture) {
    frame.width = frame.elements[0].picture->width;
    frame.height = frame.elements[0].picture->height;
  }
  // lastFrame_ changes only after a frame whose steps all succeeded.
  lastFrame_ = frame;
  return frame;
}

Result<MouseLayout> PanelSession::mouseLayout() const {
  if (!host_->mouseListRegistered()) return Error{"no mouse list is registered"};
  return layoutMouseAreas(host_->engine(), host_->mouseList(), host_->mousePictureReference());
}

void PanelSession::logChanges(const std::vector<VariableChange>& changes) {
  for (const VariableChange& c : changes) log_.emplace_back(VariableChangeEntry{c, host_->variableLabel(c.token)});
}

void PanelSession::applyKeyEvents(const std::vector<KeyEvent>& events, std::vector<VariableChange>& changes) {
  for (const KeyEvent& event : events) {
    sent_.push_back(event);
    // Each event goes into sent_ and the log before the model acts on it, so the log shows the
    // event ahead of any note the model adds.
    log_.emplace_back(KeyEventEntry{event, host_->model().eventLabel(event.id)});
    // Events no attached group answers are only logged.
    if (ModelActions::Answer answer = model_.apply(event.id, event.value, changes); !answer.note.empty())
      note(std::move(answer.note));
  }
}

Result<ClickOutcome> PanelSession::click(int x, int y) {
  if (Status s = requireStarted("click"); !s) return s.error();
  ClickOutcome outcome;
  if (!host_->mouseListRegistered()) {
    log_.emplace_back(ClickEntry{x, y, std::nullopt});
    note("  no mouse list registered");
    return outcome;
  }
  Result<MouseLayout> layout = mouseLayout();
  if (!layout) {
    log_.emplace_back(ClickEntry{x, y, std::nullopt});
    return layout.error();
  }
  const ChildArea* area = hitTest(*layout, x, y);
  if (!area) {
    log_.emplace_back(ClickEntry{x, y, std::nullopt});
    note("  no area there");
    return outcome;
  }
  AreaHit hit{area->index, area->box, area->record.handler,
              area->record.handler ? host_->engine().describeAddress(area->record.handler) : ""};
  log_.emplace_back(ClickEntry{x, y, hit});
  outcome.hit = true;
  outcome.areaIndex = area->index;
  outcome.handler = area->record.handler;
  // Events queued before the click are dropped here, so the take after the handler returns only
  // the events the handler raised.
  host_->takeKeyEvents();
  if (outcome.handler) {
    // The host passes the click's place within the area and the left button.
    const uint32_t where = uint32_t(x - area->box.x) | uint32_t(y - area->box.y) << 16;
    const uint32_t buttons = 1;
    Result<uint32_t> result = host_->callHandler("mouse handler " + hit.handlerName, outcome.handler, where, buttons);
    if (!result) return result.error();
    outcome.result = *result;
  }
  // This entry is logged even when the area has no handler, with result 0.
  log_.emplace_back(HandlerReturnEntry{std::move(hit), outcome.result});
  outcome.events = host_->takeKeyEvents();
  for (const KeyEvent& event : outcome.events) outcome.eventNames.push_back(host_->model().eventLabel(event.id));
  applyKeyEvents(outcome.events, outcome.changes);
  logChanges(outcome.changes);
  return outcome;
}

Status PanelSession::advance(double seconds, const FrameObserver& onFrame) {
  // The negated comparison also refuses NaN, because every comparison with NaN is false.
  if (!(seconds >= 0.0) || !std::isfinite(seconds)) return Error{"advance: time must be a finite number of seconds >= 0"};
  if (Status s = requireStarted("advance"); !s) return s;
  double left = seconds;
  // The 1e-12 margin absorbs rounding left by subtracting slices, so no near-zero step is taken.
  while (left > 1e-12)
    if (Status s = advanceToFrame(left, onFrame); !s) return s;
  return Ok{};
}

// dt is whichever is less: the time until the next frame boundary or all the time that is left.
// Example, for a step of 0.05 s with 0.02 s since the last frame and 1.0 s left: dt is 0.03, the
// frame falls due, and 0.97 s is left for the next call.
Status PanelSession::advanceToFrame(double& left, const FrameObserver& onFrame) {
  if (Status s = requireStarted("advance"); !s) return s;
  const double step = 1.0 / kFrameRate;
  while (left > 1e-12) {
    const double dt = std::min(step - clock_.sinceFrame, left);
    time_ += dt;
    left -= dt;
    // The tolerance keeps rounding in sinceFrame from pushing a boundary into the next slice.
    const bool frameDue = clock_.sinceFrame + dt >= step - 1e-12;
    if (frameDue) {
      ++clock_.frames;
      clock_.sinceFrame = 0.0;
    } else {
      clock_.sinceFrame += dt;
    }
    std::vector<VariableChange> changes;
    // The model moves through every slice before the frame runs, so the frame draws the moved
    // variables.
    model_.advanceTo(clock_, changes);
    logChanges(changes);
    if (frameDue) {
      Result<Frame> f = frame();
      if (!f) return f.error();
      // Returning after the first frame lets advance hand each frame to the observer in turn; an
      // observer error stops time there.
      if (onFrame) return onFrame(*f);
      return Ok{};
    }
  }
  return Ok{};
}

Status PanelSession::checkTravelling(uint32_t token) {
  if (!host_->knowsVariable(token)) return host_->unknownVariable(token);
  if (!model_.travels(token))
    return Error{"variable " + host_->variableLabel(token) +
                 " does not travel (no event of the host model moves it toward a target)"};
  return Ok{};
}

Status PanelSession::checkTarget(uint32_t token, double target) {
  if (Status s = checkTravelling(token); !s) return s;
  return checkTravelTarget(host_->variableLabel(token), target, host_->variableRange(token));
}

void PanelSession::setTarget(uint32_t token, double target) {
  model_.setTarget(token, target);
  std::vector<VariableChange> changes;
  // With an instant rate, advancing to the current clock moves the variable now; otherwise it
  // moves during later advances.
  if (model_.rate(token) <= 0.0) model_.advanceTo(clock_, changes);
  logChanges(changes);
}

Status PanelSession::checkVariable(uint32_t token, double value) const {
  if (!host_->knowsVariable(token)) return host_->unknownVariable(token);
  return checkVariableValue(host_->variableLabel(token), value, host_->variableRange(token));
}

Status PanelSession::setVariable(uint32_t token, double value) {
  if (Status s = checkVariable(token, value); !s) return s;
  std::vector<VariableChange> changes;
  double before = host_->variable(token);
  // The sign test logs a change between 0.0 and -0.0, which compare equal.
  if (before != value || std::signbit(before) != std::signbit(value)) changes.push_back({token, before, value});
  host_->setVariable(token, value);
  // A travelling variable set by hand stays where it was put.
  if (model_.travels(token)) model_.setTarget(token, value);
  logChanges(changes);
  return Ok{};
}

}  // namespace gb::host
