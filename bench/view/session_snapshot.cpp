// The live session's snapshot: what a page shows, read on the gauge thread.
#include "view/session_snapshot.h"

#include "view/live_session.h"

namespace gb::view {

// Every field is read inside one onGaugeThread call, so the page gets the session as it stood at a
// single moment rather than pieces taken across different frames.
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
    s.recording = recording_.on();
    s.recordedSteps = recording_.steps();
    s.recordingSaved = recording_.saved();
    if (session_) {
      s.time = session_->simulatedTime();
      s.variables = session_->host().variables();
      for (const auto& [token, value] : s.variables)
        if (std::optional<host::ValueRange> range = session_->host().variableRange(token)) s.ranges[token] = *range;
      const host::HostModel& model = session_->host().model();
      for (const auto& [token, value] : s.variables) {
        VariableView& v = s.views[token];
        if (const host::ModelVariable* named = model.variable(token)) {
          v.name = named->name;
          v.unit = named->unit;
          v.description = named->description;
        }
        // travels is assigned inside the condition; target and rate stay 0.0 for a variable that
        // does not travel.
        if ((v.travels = session_->model().travels(token))) {
          v.target = session_->model().target(token);
          v.rate = session_->model().rate(token);
        }
      }
      s.rate = session_->model().rate();
      s.target = session_->model().target();
      s.moving = session_->model().moving();
      // A failed layout is not reported: parent stays empty and areas stays empty.
      if (Result<host::MouseLayout> layout = session_->mouseLayout()) {
        s.parent = layout->parent;
        for (const host::ChildArea& child : layout->children) {
          AreaView area{child.index, child.box, child.record, ""};
          if (child.record.handler)
            area.handlerName = session_->host().engine().describeAddress(child.record.handler);
          s.areas.push_back(std::move(area));
        }
      }
    } else {
      // With no module open, only variables and the model's rate and target are filled; ranges,
      // views and areas stay empty.
      s.variables = carried_.variables;
      // The first travelling variable's, as the session had them.
      if (!carried_.rates.empty()) s.rate = carried_.rates.begin()->second;
      if (!carried_.targets.empty()) s.target = carried_.targets.begin()->second;
    }
    return s;
  });
}

}  // namespace gb::view
