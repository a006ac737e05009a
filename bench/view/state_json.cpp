/*
 * Turns what the live session hands out into the JSON the page reads. snapshotJson builds a
 * snapshot's parts with small helpers: frame elements through elementJson, mouse areas with their
 * cursor look, and variables, ranges and views keyed by token. clickJson reports a click's events
 * and variable changes, followed by either the fault or the hit's details. constantsJson carries
 * the frame rate and the travel-rate range. Addresses, ids and resource ids are written through
 * hex.
 */
#include "view/state_json.h"

#include "host/mouse_area_json.h"
#include "host/model_actions.h"
#include "host/variable_ranges.h"
#include "support/number_text.h"
#include "support/result.h"

namespace gb::view {

using nlohmann::json;

// Codes outside -1 to 7 give "unknown code" with the browser's default cursor, so an unexpected
// code still yields a usable CSS value; -1 and 0 both show the default cursor.
CursorLook cursorLook(int32_t code) {
  switch (code) {
    case -1: return {"none (the host's default)", "default"};
    case 0: return {"normal arrow", "default"};
    case 1: return {"up arrow", "n-resize"};
    case 2: return {"down arrow", "s-resize"};
    case 3: return {"left arrow", "w-resize"};
    case 4: return {"right arrow", "e-resize"};
    case 5: return {"hand", "pointer"};
    case 6: return {"crosshair", "crosshair"};
    case 7: return {"grab", "grab"};
    default: return {"unknown code", "default"};
  }
}

namespace {

json boxJson(const host::Box& box) {
  return {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}};
}

// resourceId is the empty string for an element with no picture. The bounds come from
// host::elementBounds, not from x and y alone.
json elementJson(size_t index, const host::ElementPlacement& e) {
  json out = {{"index", index},
              {"address", hex(e.address)},
              {"kind", e.kind},
              {"kindName", host::elementKindName(e.kind)},
              {"resourceId", e.picture ? hex(e.picture->resourceId) : ""},
              {"x", e.x},
              {"y", e.y},
              {"dx", e.dx},
              {"dy", e.dy},
              {"yValue", e.yValue},
              {"stripRow", e.stripRow}};
  out["bounds"] = boxJson(host::elementBounds(e));
  return out;
}

}  // namespace

json snapshotJson(const SessionSnapshot& s) {
  json elements = json::array();
  // The index is each element's position in frame.elements, so the page can refer back to it.
  for (size_t i = 0; i < s.frame.elements.size(); ++i) elements.push_back(elementJson(i, s.frame.elements[i]));
  json areas = json::array();
  for (const AreaView& a : s.areas) {
    const CursorLook look = cursorLook(a.record.cursor);
    areas.push_back({{"index", a.index},
                     {"box", boxJson(a.box)},
                     {"address", hex(a.record.address)},
                     {"record", host::mouseAreaJson(a.record, a.handlerName)},
                     {"cursorName", look.name},
                     {"cssCursor", look.css}});
  }
  json variables = json::object();
  // JSON object keys are strings, so each token is written as decimal text: token 12 becomes the
  // key "12". ranges and views use the same keys.
  for (const auto& [token, value] : s.variables) variables[std::to_string(token)] = value;
  // The page lists the gauge's variables from here, a slider where there is a range.
  json ranges = json::object();
  for (const auto& [token, range] : s.ranges) ranges[std::to_string(token)] = {{"min", range.min}, {"max", range.max}};
  // The page's fields come from here: names, units and descriptions from the
  // host model, and a target and rate for each variable that travels.
  json views = json::object();
  for (const auto& [token, v] : s.views) {
    json view = {{"name", v.name}, {"unit", v.unit}, {"description", v.description}};
    // The "travel" key is present only for a variable that travels, so the page can test for it
    // rather than read a zero target and rate.
    if (v.travels) view["travel"] = {{"target", v.target}, {"rate", v.rate}};
    views[std::to_string(token)] = view;
  }
  json log = json::array();
  for (const LogLine& line : s.log)
    log.push_back({{"seq", line.seq}, {"time", line.time}, {"kind", line.kind}, {"text", line.text}});
  // "parent" is JSON null when the layout has no parent box.
  return {{"path", s.path},
          {"loaded", s.loaded},
          {"error", s.error},
          {"running", s.running},
          {"time", s.time},
          {"loadCount", s.loadCount},
          {"frameCount", s.frameCount},
          {"frame", {{"width", s.frame.width}, {"height", s.frame.height}, {"elements", elements}}},
          {"parent", s.parent ? boxJson(*s.parent) : json(nullptr)},
          {"areas", areas},
          {"variables", variables},
          {"variableRanges", ranges},
          {"variableViews", views},
          {"model", {{"rate", s.rate}, {"target", s.target}, {"moving", s.moving}}},
          {"log", log},
          {"logNext", s.logNext},
          {"clicks", s.clicks},
          {"keyEvents", s.keyEvents},
          {"recording", {{"on", s.recording}, {"steps", s.recordedSteps}, {"saved", s.recordingSaved}}}};
}

json constantsJson() {
  const auto range = [](const host::ValueRange& r) { return json{{"min", r.min}, {"max", r.max}}; };
  return {{"frameRate", host::kFrameRate},
          {"travelRate", range(host::kTravelRateRange)}};
}

json clickJson(const ClickReport& report) {
  const host::ClickOutcome& o = report.outcome;
  json events = json::array();
  for (size_t i = 0; i < o.events.size(); ++i)
    events.push_back({{"id", hex(o.events[i].id)},
                      {"name", i < o.eventNames.size() ? o.eventNames[i] : hex(o.events[i].id)},
                      {"value", o.events[i].value}});
  json changes = json::array();
  for (const host::VariableChange& c : o.changes)
    changes.push_back({{"token", c.token}, {"before", c.before}, {"after", c.after}});
  // A handler that faulted gives no outcome to tell, only the fault.
  if (!report.fault.empty()) return {{"fault", report.fault}, {"events", events}, {"changes", changes}};
  json out = {{"hit", o.hit}, {"events", events}, {"changes", changes}};
  if (o.hit) {
    out["area"] = o.areaIndex;
    // A zero handler address is written as the empty string rather than as hex.
    out["handler"] = o.handler ? hex(o.handler) : "";
    out["handlerName"] = report.handlerName;
    out["result"] = o.result;
  }
  return out;
}

}  // namespace gb::view
