/*
 * Builds the text of a script recorded from live actions. performed() writes each step through
 * stepLine, except frame advances, which only add to pendingFrames_. Those pending frames become
 * advance lines just before the next other step, or when the script is produced. take() keeps the
 * key events sent as expect-event lines, and script() places them at the end after the reached
 * state. size() estimates the finished script so that hasRoom and fits can keep it within
 * kMaxScenarioBytes.
 */
#include "scenario/scenario_recording.h"

#include <algorithm>
#include <variant>

#include "scenario/scenario.h"
namespace gb::scenario {

namespace {

constexpr const char* kHeader =
    "# Recorded in gaugebench view, from a freshly loaded module.\n"
    "# Play it back with: gaugebench play MODULE THIS-FILE\n";
// Said only when the script checks frames.
constexpr const char* kGoldenNote =
    "# Its frame checks compare with golden pictures; create them once with:\n"
    "#   gaugebench play MODULE THIS-FILE --update-golden\n";

// By the model's name when it has one, as the log gave it.
std::string eventLine(const host::KeyEventEntry& sent) {
  // The id is always kept; the name is set only when it is a model name, and stepLine then prefers
  // the name.
  ScenarioStep step{.kind = ScenarioStep::ExpectEvent, .eventId = sent.event.id, .eventValue = sent.event.value};
  if (host::isModelName(sent.name)) step.event = sent.name;
  return stepLine(step) + "\n";
}

std::string expectVarLine(uint32_t token, double value) {
  return stepLine({.kind = ScenarioStep::ExpectVar, .token = token, .value = value});
}

}  // namespace

std::string ScenarioRecording::pendingAdvance() const {
  // One step takes at most an hour; longer idle spells take several.
  const uint64_t perStep = kMaxAdvanceFrames;
  std::string out;
  // Example: 70000 pending frames give "advance 64800 frames" and then "advance 5200 frames"; zero
  // pending frames give an empty string.
  for (uint64_t left = pendingFrames_; left > 0;) {
    const uint64_t n = std::min(left, perStep);
    out += stepLine({.kind = ScenarioStep::AdvanceFrames, .frames = uint32_t(n)}) + "\n";
    left -= n;
  }
  return out;
}

std::string ScenarioRecording::header() const {
  return std::string(kHeader) + (frameChecks_ > 0 ? kGoldenNote : "");
}

size_t ScenarioRecording::size(size_t extra) const {
  // The host-model lines and the reached-state lines are not counted here; the extra bytes callers
  // pass must cover them.
  return header().size() + body_.size() + pendingAdvance().size() + eventBytes_ + extra;
}

bool ScenarioRecording::hasRoom() const { return size(kReserveBytes) <= kMaxScenarioBytes; }

void ScenarioRecording::append(const std::string& line) {
  const std::string advance = pendingAdvance();
  body_ += advance;
  // Each advance line written counts as a step.
  steps_ += size_t(std::count(advance.begin(), advance.end(), '\n'));
  pendingFrames_ = 0;
  body_ += line + "\n";
  ++steps_;
}

bool ScenarioRecording::hasRoomFor(const ScenarioStep& step) const {
  // Frames only grow pendingFrames_, so they are admitted without checking for room.
  return step.kind == ScenarioStep::AdvanceFrames || hasRoom();
}

void ScenarioRecording::performed(const ScenarioStep& step) {
  // Bounded by the clock: a day of frames is 1.6 million, well within range.
  if (step.kind == ScenarioStep::AdvanceFrames)
    pendingFrames_ += step.frames;
  else
    append(stepLine(step));
}

void ScenarioRecording::take(const std::vector<host::LogEntry>& entries) {
  for (const host::LogEntry& entry : entries)
    if (const auto* sent = std::get_if<host::KeyEventEntry>(&entry)) {
      events_.push_back(eventLine(*sent));
      eventBytes_ += events_.back().size();
    }
}

bool ScenarioRecording::checkFrame() {
  if (!hasRoom()) return false;
  ++frameChecks_;
  // The count is raised before the name is built, so the first check is named "check1".
  append(stepLine({.kind = ScenarioStep::ExpectFrame, .name = "check" + std::to_string(frameChecks_)}));
  return true;
}

bool ScenarioRecording::checkVariables(const std::map<uint32_t, double>& variables) {
  std::string lines;
  for (const auto& [token, value] : variables)
    lines += (lines.empty() ? "" : "\n") + expectVarLine(token, value);
  if (lines.empty()) return true;
  // Checked before anything is appended, so a refusal records none of the variables.
  if (size(kReserveBytes + lines.size()) > kMaxScenarioBytes) return false;
  append(lines);
  // append counted one step; this adds one for each of the other variables.
  steps_ += variables.size() - 1;
  return true;
}

bool ScenarioRecording::fits() const {
  // The expectations of the two variables and the closing line are short.
  return size(256) <= kMaxScenarioBytes;
}

std::vector<std::pair<uint32_t, double>> reachedState(const host::GaugeHost& host) {
  std::vector<std::pair<uint32_t, double>> reached;
  for (uint32_t token : host.drivenVariables()) reached.emplace_back(token, host.variable(token));
  return reached;
}

std::string ScenarioRecording::script(const std::vector<std::pair<uint32_t, double>>& reached,
                                      const std::vector<std::string>& hostModels) const {
  std::string out = header();
  for (const std::string& file : hostModels)
    out += stepLine({.kind = ScenarioStep::HostModelFile, .name = file}) + "\n";
  out += body_;
  out += pendingAdvance();
  out += "\n# The state reached.\n";
  for (const auto& [token, value] : reached) out += expectVarLine(token, value) + "\n";
  for (const std::string& line : events_) out += line;
  out += stepLine({.kind = ScenarioStep::ExpectNoEvent}) + "\n";
  return out;
}

}  // namespace gb::scenario
