// The promise that a recording plays back, tried at random: many viewer
// sessions are driven as a user would (clicks, variables, the lever's target
// and rate, pausing, running and stepping), every value passing the viewer
// API's own request reading; each is recorded, and `gaugebench play` must
// accept the recording and reach the same variables and key events. Values
// are drawn past every range and written in several forms, so a value the
// viewer takes but a script refuses (or the other way round) fails here.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include <httplib.h>

#include "cli_runner.h"
#include "support/number_text.h"
#include "view/api_requests.h"
#include "view/live_session.h"

namespace {

namespace fs = std::filesystem;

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

// Drives one session at random; what the API refuses is never done.
void drive(gb::view::LiveSession& session, std::mt19937& random, int actions) {
  for (int i = 0; i < actions; ++i) {
    switch (random() % 8) {
      case 0:
      case 1: {
        std::uniform_int_distribution<int> x(-5, 45), y(-5, 175);  // mostly on the lever's areas
        auto click = gb::view::readClick(body("{\"x\":" + std::to_string(x(random)) + ",\"y\":" +
                                              std::to_string(y(random)) + "}"));
        ASSERT_TRUE(click) << click.error().message;
        ASSERT_TRUE(session.click(click->x, click->y));
        break;
      }
      case 2: {
        const uint32_t tokens[] = {318, 324, 326};
        const uint32_t token = tokens[random() % 3];
        const double value = token == 318 ? draw(random, -16384, 16384) : token == 326 ? draw(random, 0, 16382)
                                                                                        : double(random() % 3);
        auto variable = gb::view::readVariable(
            body("{\"token\":" + std::to_string(token) + ",\"value\":" + numberText(random, value) + "}"));
        // The session refuses a value the gauge does not take (the API's 400), doing nothing.
        if (variable) {
          const gb::view::ActionStatus set = session.setVariable(variable->token, variable->value);
          ASSERT_TRUE(set || set.refused) << set.status.error().message;
        }
        break;
      }
      case 3: {
        const bool rate = random() % 2;
        const double value = rate ? draw(random, 0, random() % 4 ? 40000 : 1e7) : draw(random, 0, 16382);
        auto model = gb::view::readModel(body(std::string("{\"") + (rate ? "rate" : "target") +
                                              "\":" + numberText(random, value) + "}"));
        if (!model) break;
        if (model->rate) ASSERT_TRUE(session.setRate(*model->rate));
        if (model->target) ASSERT_TRUE(session.setTarget(*model->target));
        break;
      }
      case 4:
      case 5:
        for (int n = int(random() % 12); n > 0; --n) ASSERT_TRUE(session.step());
        break;
      case 6: {
        // Real time for a moment: however many frames it ran, the recording counts them.
        session.setRunning(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
        session.setRunning(false);
        break;
      }
      default:
        break;  // the user hesitates
    }
  }
}

TEST(RecordingRoundTrip, EveryRandomViewerSessionPlaysBackToTheSameState) {
  const fs::path dir = test::makeTempDir("recording-round-trip-test");
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    gb::view::LiveSession session({.path = QUANDEL_GAU_PATH, .running = false});
    ASSERT_TRUE(session.startRecording());
    drive(session, random, 40);
    if (HasFatalFailure()) break;
    const gb::view::SessionSnapshot reached = session.snapshot(0, 0);
    ASSERT_TRUE(reached.error.empty()) << reached.error;
    ASSERT_TRUE(session.stopRecording());
    gb::Result<std::string> recorded = session.recordedScript();
    ASSERT_TRUE(recorded) << recorded.error().message;

    // The recording checks 324, 326 and every key event itself; 318 is the user's.
    const std::string script = (dir / ("session-" + std::to_string(seed) + ".txt")).string();
    std::ofstream(script) << *recorded << "expect var 318 " << gb::formatNumber(reached.variables.at(318)) << "\n";
    test::Outcome played = test::gaugebench({"play", QUANDEL_GAU_PATH, script});
    EXPECT_EQ(played.status, 0) << played.err << "\n" << *recorded;
    EXPECT_EQ(played.out.find("expect var 326 " + gb::formatNumber(reached.variables.at(326))) != std::string::npos,
              true)
        << "the recording ends where the viewer stood";
  }
  fs::remove_all(dir);
}

}  // namespace
