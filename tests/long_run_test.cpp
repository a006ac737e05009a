// Long runs keep no record per frame: the services a frame calls are let go
// once it is drawn, and a scenario lets go of the log lines it has printed,
// so rendering many frames or playing hours of simulated time takes the
// memory of one frame. (The figures themselves are measured with
// /usr/bin/time; these tests hold the records that used to grow.)
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gauge_fixture.h"
#include "host/panel_session.h"
#include "scenario/scenario.h"
#include "scenario/scenario_runner.h"
#include "sanitizer.h"

namespace {

TEST(LongRuns, TheServiceLogHoldsOneFrameAtMost) {
  auto session = test::openSession();
  ASSERT_TRUE(session->advance(1.0 / gb::host::kFrameRate));
  const size_t oneFrame = session->host().log().size();
  ASSERT_GT(oneFrame, 0u);
  ASSERT_TRUE(session->advance(600.0));  // 10,800 frames
  EXPECT_EQ(session->host().log().size(), oneFrame);
}

// Resident memory of this process, in KiB, from /proc.
long residentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// The emulator keeps nothing per call either: a call that ended at the
// sentinel used to leave a fresh translation in Unicorn's buffer, about
// 1.2 KB a frame (22 MB over these 20,000 frames).
TEST(LongRuns, TheEmulatorTakesNoMemoryPerFrame) {
#ifdef UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "resident memory under AddressSanitizer includes its quarantine of freed blocks";
#endif
  auto session = test::openSession();
  ASSERT_TRUE(session->advance(10.0));  // everything translated once
  const long before = residentKiB();
  ASSERT_GT(before, 0);
  ASSERT_TRUE(session->advance(20000.0 / gb::host::kFrameRate));
  EXPECT_LT(residentKiB() - before, 4096) << "KiB gained over 20,000 frames";
}

TEST(LongRuns, AScenarioLetsGoOfWhatItPrinted) {
  auto session = test::openSession(16384.0 / 1.5);
  auto scenario = gb::scenario::parseScenario("click 20 120\nadvance 600\nclick 20 120\nadvance 600\n", "long.txt");
  ASSERT_TRUE(scenario) << scenario.error().message;
  size_t changes = 0;
  gb::scenario::ScenarioRun run{.session = *session,
                             .log = [&](const gb::scenario::ScenarioStep&, const std::vector<gb::host::LogEntry>& log) {
                               for (const gb::host::LogEntry& entry : log)
                                 changes += std::holds_alternative<gb::host::VariableChangeEntry>(entry);
                             }};
  gb::Status ran = gb::scenario::runScenario(*scenario, run).status;
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_TRUE(session->log().empty());
  EXPECT_GT(changes, 4u) << "the lever's travel reached the log sink";
}

}  // namespace
