// The promise that a recording plays back, tried at random: many viewer
// sessions are driven as a user would (clicks, variables, the lever's target
// and rate, pausing, running and stepping), every value passing the viewer
// API's own request reading; each is recorded, and `gaugebench play` must
// accept the recording and reach the same variables and key events. Values
// are drawn past every range and written in several forms: one the viewer
// refuses must lie outside its range, be refused for it, and be refused by a
// script in the same words, so a value the viewer takes but a script refuses
// (or the other way round) fails here. Time passes only as the test says (the
// session's frames do not follow the clock), so a round replays exactly:
// RECORDING_ROUND_TRIP_ROUND=N runs round N alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <httplib.h>

#include "folder_test.h"
#include "support/number_text.h"
#include "view/api_requests.h"
#include "view/live_session.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRounds = 24;
constexpr int kActionsPerSession = 40;

httplib::Request body(const std::string& json) {
  httplib::Request request;
  request.body = json;
  return request;
}

// A number as a user or a page might send it: whole, fractional, with an
// exponent, or printed in full.
std::string numberText(std::mt19937& random, double value) {
  char text[64];
  switch (random() % 4) {
    case 0: std::snprintf(text, sizeof text, "%.0f", value); break;
    case 1: std::snprintf(text, sizeof text, "%.3f", value); break;
    case 2: std::snprintf(text, sizeof text, "%.6e", value); break;
    default: return gb::formatNumber(value);
  }
  return text;
}

// A value drawn mostly within `low`..`high`, sometimes past either end.
double draw(std::mt19937& random, double low, double high) {
  const double span = high - low;
  std::uniform_real_distribution<double> wide(low - span * 0.2, high + span * 0.2);
  const double value = wide(random);
  return random() % 3 == 0 ? std::round(value) : value;
}

// The ranges quandel.gau's help gives (gaugebench --help, "Host variables"),
// and the lever model's: what the viewer and scripts must take, and no more.
struct Range {
  double min, max;
  bool holds(double value) const { return value >= min && value <= max; }
  std::string text() const { return "from " + gb::formatNumber(min) + " to " + gb::formatNumber(max); }
};
std::optional<Range> variableRange(uint32_t token) {
  if (token == 318) return Range{-16384, 16384};
  if (token == 326) return Range{0, 16382};
  return std::nullopt;  // 324 takes any finite value
}
constexpr Range kTargetRange{0, 16382};
constexpr Range kRateRange{0, 1e7};

// What the sessions did, and what was refused: the test must have tried each.
struct Tally {
  int clicks = 0, variablesSet = 0, variablesRefused = 0, modelsSet = 0, modelsRefused = 0, steps = 0,
      runningFrames = 0;
};

// Drives one recorded session at random, checking every refusal.
class Driver {
 public:
  Driver(gb::view::LiveSession& session, std::mt19937& random, const fs::path& dir, Tally& tally)
      : session_(session), random_(random), dir_(dir), tally_(tally) {}

  void act() {
    switch (random_() % 8) {
      case 0:
      case 1: return click();
      case 2: return setVariable();
      case 3: return setModel();
      case 4:
      case 5: return step();
      case 6: return runAWhile();
      default: return;  // the user hesitates
    }
  }

 private:
  void click() {
    std::uniform_int_distribution<int> x(-5, 45), y(-5, 175);  // mostly on the lever's areas
    auto click = gb::view::readClick(
        body("{\"x\":" + std::to_string(x(random_)) + ",\"y\":" + std::to_string(y(random_)) + "}"));
    ASSERT_TRUE(click) << click.error().message;
    ASSERT_TRUE(session_.click(click->x, click->y));
    ++tally_.clicks;
  }

  void setVariable() {
    const uint32_t tokens[] = {318, 324, 326};
    const uint32_t token = tokens[random_() % 3];
    const double drawn = token == 318 ? draw(random_, -16384, 16384)
                         : token == 326 ? draw(random_, 0, 16382)
                                        : double(random_() % 3);
    const std::string text = numberText(random_, drawn);
    auto variable =
        gb::view::readVariable(body("{\"token\":" + std::to_string(token) + ",\"value\":" + text + "}"));
    // Any number is read; whether the gauge takes it, the session says.
    ASSERT_TRUE(variable) << variable.error().message;
    const std::optional<Range> range = variableRange(token);
    // One call checks and sets: a refused value changes nothing.
    const gb::view::ActionStatus set = session_.setVariable(token, variable->value);
    const gb::Status& checked = set.status;
    if (!range || range->holds(variable->value)) {
      ASSERT_TRUE(set) << "set " << token << " " << text << ": " << checked.error().message;
      ++tally_.variablesSet;
      return;
    }
    ASSERT_FALSE(set) << "set " << token << " " << text << " lies outside " << range->text();
    ASSERT_TRUE(set.refused) << checked.error().message;
    EXPECT_EQ(checked.error().message, "variable " + gb::host::HostModel::builtIn().variableLabel(token) +
                                           " takes values " + range->text() +
                                           ", not " + gb::formatNumber(variable->value));
    expectScriptRefuses("set " + std::to_string(token) + " " + text, checked.error().message);
    ++tally_.variablesRefused;
  }

  void setModel() {
    const bool rate = random_() % 2;
    const double drawn = rate ? draw(random_, 0, random_() % 4 ? 40000 : 1e7) : draw(random_, 0, 16382);
    const std::string text = numberText(random_, drawn);
    const std::string field = rate ? "rate" : "target";
    auto model = gb::view::readModel(body("{\"" + field + "\":" + text + "}"));
    const double value = std::strtod(text.c_str(), nullptr);
    const Range range = rate ? kRateRange : kTargetRange;
    if (range.holds(value)) {
      ASSERT_TRUE(model) << field << " " << text << ": " << model.error().message;
      if (model->rate) ASSERT_TRUE(session_.setRate(*model->rate));
      if (model->target) ASSERT_TRUE(session_.setTarget(*model->target));
      ++tally_.modelsSet;
      return;
    }
    // A rate past its bound is the request's fault; a target past the
    // variable's range is the session's to refuse, which knows the range.
    std::string refusal;
    if (rate) {
      ASSERT_FALSE(model) << field << " " << text << " lies outside " << range.text();
      refusal = model.error().message;
    } else {
      ASSERT_TRUE(model) << model.error().message;
      gb::view::ActionStatus set = session_.setTarget(*model->target);
      ASSERT_FALSE(set) << field << " " << text << " lies outside " << range.text();
      ASSERT_TRUE(set.refused);
      refusal = set.status.error().message;
    }
    const std::string what = rate ? "the travel rate lies " : "the target of 326 LeverPosition lies ";
    EXPECT_EQ(refusal.rfind(what + range.text(), 0), 0u) << refusal;
    expectScriptRefuses(field + " " + text, refusal);
    ++tally_.modelsRefused;
  }

  void step() {
    for (int n = int(random_() % 12); n > 0; --n) {
      ASSERT_TRUE(session_.step());
      ++tally_.steps;
    }
  }

  // Running for a while: the frames pass as the clock's would, and the
  // recording counts them.
  void runAWhile() {
    const int frames = int(random_() % 12);
    session_.setRunning(true);
    session_.runFrames(frames);
    session_.setRunning(false);
    tally_.runningFrames += frames;
  }

  // A script of the one step `line` is refused as the viewer refused it.
  void expectScriptRefuses(const std::string& line, const std::string& reason) {
    const std::string script = (dir_ / ("refused-" + std::to_string(++scripts_) + ".txt")).string();
    std::ofstream(script) << line << "\n";
    const test::Outcome played = test::gaugebench({"play", QUANDEL_GAU_PATH, script});
    EXPECT_EQ(played.status, 1) << line;
    EXPECT_EQ(played.err, "gaugebench: " + script + ":1: " + reason + "\n") << line;
  }

  gb::view::LiveSession& session_;
  std::mt19937& random_;
  fs::path dir_;
  Tally& tally_;
  int scripts_ = 0;
};

// The rounds to run: all of them, or the one RECORDING_ROUND_TRIP_ROUND names.
std::vector<uint32_t> rounds() {
  std::vector<uint32_t> all;
  if (const char* chosen = std::getenv("RECORDING_ROUND_TRIP_ROUND")) {
    char* end = nullptr;
    const unsigned long round = std::strtoul(chosen, &end, 10);
    if (*chosen && !*end && round <= UINT32_MAX) return {uint32_t(round)};
    ADD_FAILURE() << "RECORDING_ROUND_TRIP_ROUND must be a round (a whole number), not '" << chosen << "'";
    return {};
  }
  for (uint32_t round = 1; round <= kRounds; ++round) all.push_back(round);
  return all;
}

class RecordingRoundTrip : public test::FolderTest {
 protected:
  RecordingRoundTrip() : FolderTest("recording-round-trip-test") {}
};

TEST_F(RecordingRoundTrip, EveryRandomViewerSessionPlaysBackToTheSameState) {
  Tally tally;
  const std::vector<uint32_t> chosen = rounds();
  for (uint32_t round : chosen) {
    SCOPED_TRACE("round " + std::to_string(round) + " (alone: RECORDING_ROUND_TRIP_ROUND=" + std::to_string(round) +
                 " build/tests/gaugebench_tests --gtest_filter=RecordingRoundTrip.*)");
    std::mt19937 random(round);
    gb::view::LiveSession session({.path = QUANDEL_GAU_PATH, .running = false, .realTime = false});
    ASSERT_TRUE(session.startRecording());
    const fs::path roundDir = dir / ("round-" + std::to_string(round));
    fs::create_directories(roundDir);
    Driver driver(session, random, roundDir, tally);
    for (int i = 0; i < kActionsPerSession && !HasFatalFailure(); ++i) driver.act();
    if (HasFatalFailure()) break;
    const gb::view::SessionSnapshot reached = session.snapshot(0, 0);
    ASSERT_TRUE(reached.error.empty()) << reached.error;
    ASSERT_TRUE(session.stopRecording());
    gb::Result<std::string> recorded = session.recordedScript();
    ASSERT_TRUE(recorded) << recorded.error().message;

    // The recording checks 324, 326 and every key event itself; 318 is the user's.
    const std::string script = (roundDir / "session.txt").string();
    std::ofstream(script) << *recorded << "expect var 318 " << gb::formatNumber(reached.variables.at(318)) << "\n";
    test::Outcome played = test::gaugebench({"play", QUANDEL_GAU_PATH, script});
    EXPECT_EQ(played.status, 0) << played.err << "\n" << *recorded;
    EXPECT_NE(played.out.find("expect var 326 " + gb::formatNumber(reached.variables.at(326))), std::string::npos)
        << "the recording ends where the viewer stood\n" << played.out;
  }
  std::cout << "recording round trip: " << chosen.size() << (chosen.size() == 1 ? " round, " : " rounds, ")
            << tally.clicks << " clicks, " << tally.variablesSet << " variables set and " << tally.variablesRefused
            << " refused, " << tally.modelsSet << " rates or targets set and " << tally.modelsRefused << " refused, "
            << tally.steps << " frames stepped, " << tally.runningFrames << " run\n";
  // Over every round, each kind of action was done, and each kind of refusal
  // met (one round alone may miss some).
  if (chosen.size() == kRounds && !HasFatalFailure()) {
    EXPECT_GT(tally.clicks, 0);
    EXPECT_GT(tally.variablesSet, 0);
    EXPECT_GT(tally.variablesRefused, 0);
    EXPECT_GT(tally.modelsSet, 0);
    EXPECT_GT(tally.modelsRefused, 0);
    EXPECT_GT(tally.steps, 0);
    EXPECT_GT(tally.runningFrames, 0);
  }
}

}  // namespace
