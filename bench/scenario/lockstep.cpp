/*
 * Runs two panel sessions side by side and reports the first point where they stop agreeing. The
 * constructor installs a call recorder on each session's engine that queues every CallRecord.
 * check compares the queued calls in pairs, then clears both queues. It goes on to compare the
 * engines' images, the last evaluated frames, the key events sent and the host variables,
 * returning a one-line description of the first difference, or nothing when none is found.
 * compared_ carries the call count across checks, so messages number calls from the start of the
 * run.
 */
#include "scenario/lockstep.h"

#include <bit>
#include <map>

#include "support/number_text.h"

namespace gb::scenario {
namespace {

// Lists events from index `from` as id=value pairs, or "none" when there are none.
std::string eventsText(const std::vector<host::KeyEvent>& events, size_t from) {
  std::string text;
  for (size_t i = from; i < events.size(); ++i)
    text += (text.empty() ? "" : ", ") + hex(events[i].id) + "=" + std::to_string(events[i].value);
  return text.empty() ? "none" : text;
}

// Pictures are compared only by this text: resource id and size.
std::string pictureText(const std::shared_ptr<const host::Picture>& p) {
  if (!p) return "none";
  return "resource " + std::to_string(p->resourceId) + " " + std::to_string(p->width) + "x" + std::to_string(p->height);
}

// The first difference between two evaluated frames, element by element:
// what each shows, where, and its axis values bit for bit. The pictures'
// pixels come from the module's resources, which the image comparison covers.
std::optional<std::string> firstFrameDifference(const host::Frame& a, const host::Frame& b, const std::string& first,
                                                const std::string& second) {
  auto differ = [&](const std::string& what, const std::string& x, const std::string& y) {
    return "frame: " + what + " " + x + " on " + first + ", " + y + " on " + second;
  };
  // Size and element count are checked first, so the element-by-element loop only runs on equal
  // lengths.
  if (a.width != b.width || a.height != b.height)
    return differ("size", std::to_string(a.width) + "x" + std::to_string(a.height),
                  std::to_string(b.width) + "x" + std::to_string(b.height));
  if (a.elements.size() != b.elements.size())
    return differ("elements", std::to_string(a.elements.size()), std::to_string(b.elements.size()));
  for (size_t i = 0; i < a.elements.size(); ++i) {
    const host::ElementPlacement &x = a.elements[i], &y = b.elements[i];
    const std::string element = "element " + std::to_string(i + 1) + " ";
    // Doubles are compared by bits, so 0.0 and -0.0 differ and NaNs with equal bits match.
    auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    // Integer fields are widened to int64 for one loop, and the first differing field in this
    // order is the one reported.
    const std::pair<const char*, std::pair<int64_t, int64_t>> whole[] = {
        {"address", {x.address, y.address}}, {"kind", {x.kind, y.kind}},
        {"image flags", {x.imageFlags, y.imageFlags}}, {"x", {x.x, y.x}}, {"y", {x.y, y.y}},
        {"dx", {x.dx, y.dx}}, {"dy", {x.dy, y.dy}}, {"strip row", {x.stripRow, y.stripRow}}};
    for (const auto& [name, values] : whole)
      if (values.first != values.second)
        return differ(element + name, std::to_string(values.first), std::to_string(values.second));
    if (bits(x.xValue) != bits(y.xValue)) return differ(element + "x value", formatNumber(x.xValue), formatNumber(y.xValue));
    if (bits(x.yValue) != bits(y.yValue)) return differ(element + "y value", formatNumber(x.yValue), formatNumber(y.yValue));
    if (pictureText(x.picture) != pictureText(y.picture))
      return differ(element + "picture", pictureText(x.picture), pictureText(y.picture));
    if (pictureText(x.window) != pictureText(y.window))
      return differ(element + "window", pictureText(x.window), pictureText(y.window));
  }
  return std::nullopt;
}

}  // namespace

Lockstep::Lockstep(host::PanelSession& first, host::PanelSession& mirror)
    : first_(first),
      mirror_(mirror),
      firstName_(machine::engineName(first.host().engine().kind())),
      mirrorName_(machine::engineName(mirror.host().engine().kind())) {
  // When both engines are of the same kind, the suffix keeps the two sides apart in messages.
  if (firstName_ == mirrorName_) mirrorName_ += " mirror";
  // The recorders capture `this` and append to the Lockstep's own queues, which is why the
  // destructor removes them.
  first_.host().engine().setCallRecorder([this](machine::CallRecord r) { firstRecords_.push_back(std::move(r)); });
  mirror_.host().engine().setCallRecorder([this](machine::CallRecord r) { mirrorRecords_.push_back(std::move(r)); });
}

Lockstep::~Lockstep() {
  first_.host().engine().setCallRecorder(nullptr);
  mirror_.host().engine().setCallRecorder(nullptr);
}

std::optional<std::string> Lockstep::check(const std::string& when) {
  // The loop runs to the longer queue, so a call made on one side with none on the other is
  // reported at that position.
  const size_t count = std::max(firstRecords_.size(), mirrorRecords_.size());
  for (size_t i = 0; i < count; ++i) {
    // Call numbers are 1-based across checks: with compared_ 10 and i 0, the message names call
    // 11.
    const size_t call = compared_ + i + 1;
    if (i >= firstRecords_.size() || i >= mirrorRecords_.size()) {
      auto name = [&](const std::deque<machine::CallRecord>& r) { return i < r.size() ? r[i].routine : "no call"; };
      return "divergence at call " + std::to_string(call) + " (" + when + "): " + name(firstRecords_) +
             " on " + firstName_ + ", " + name(mirrorRecords_) + " on " + mirrorName_;
    }
    if (auto difference = machine::firstDifference(firstRecords_[i], mirrorRecords_[i], firstName_, mirrorName_))
      return "divergence at call " + std::to_string(call) + " (" + firstRecords_[i].routine + ", " + when +
             "): " + *difference;
  }
  // No difference was found, so both queues have equal length and the first side's size counts
  // both.
  compared_ += firstRecords_.size();
  firstRecords_.clear();
  mirrorRecords_.clear();
  // The state comparisons run only after every call matched, and their messages use the updated
  // call total.
  if (auto difference = machine::firstImageDifference(first_.host().engine(), mirror_.host().engine(), firstName_, mirrorName_))
    return "divergence after call " + std::to_string(compared_) + " (" + when + "): " + *difference;
  if (auto difference = firstFrameDifference(first_.lastFrame(), mirror_.lastFrame(), firstName_, mirrorName_))
    return "divergence after call " + std::to_string(compared_) + " (" + when + "): " + *difference;
  // The whole key event history is compared and printed at every check, not only the events since
  // the last check.
  if (first_.keyEventsSent() != mirror_.keyEventsSent())
    return "divergence after call " + std::to_string(compared_) + " (" + when + "): key events " +
           eventsText(first_.keyEventsSent(), 0) + " on " + firstName_ + ", " + eventsText(mirror_.keyEventsSent(), 0) + " on " + mirrorName_;
  // Over both sides' variables: one the other side never set is a difference too.
  const std::map<uint32_t, double>& va = first_.host().variables();
  const std::map<uint32_t, double>& vb = mirror_.host().variables();
  auto text = [](const std::map<uint32_t, double>& vars, uint32_t token) {
    auto it = vars.find(token);
    return it == vars.end() ? std::string("unset") : formatNumber(it->second);
  };
  // Both maps are walked, first side's tokens in ascending order and then the mirror's. A token
  // present on only one side is reported with "unset" for the other.
  for (const auto* vars : {&va, &vb}) {
    for (const auto& [token, value] : *vars) {
      auto x = va.find(token), y = vb.find(token);
      if (x != va.end() && y != vb.end() && std::bit_cast<uint64_t>(x->second) == std::bit_cast<uint64_t>(y->second))
        continue;
      return "divergence after call " + std::to_string(compared_) + " (" + when + "): variable " +
             std::to_string(token) + " " + text(va, token) + " on " + firstName_ + ", " + text(vb, token) + " on " +
             mirrorName_;
    }
  }
  return std::nullopt;
}

}  // namespace gb::scenario
