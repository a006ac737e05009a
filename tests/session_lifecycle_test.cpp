// A session's life across restarts: a stopped gauge started again runs on
// the module loaded anew, and a start that fails halfway leaves the gauge
// failed, not merely opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gauge_fixture.h"
#include "host/panel_session.h"

namespace {

using gb::host::PanelSession;

// The writable parts of the module's image, where its state lives.
std::vector<uint8_t> writableBytes(const gb::machine::Engine& engine) {
  std::vector<uint8_t> bytes;
  for (const auto& [start, end] : engine.writableRanges()) {
    auto part = test::expectOk(engine.readBytes(start, end - start));
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes;
}

TEST(SessionLifecycle, ARestartRunsTheModuleLoadedAnew) {
  auto session = test::openSession();
  const std::vector<uint8_t> started = writableBytes(session->host().engine());
  ASSERT_FALSE(started.empty());

  // The stepping handler keeps its detent in the image: a step up changes it.
  auto step = session->click(10, 100);
  ASSERT_TRUE(step.ok()) << step.error().message;
  ASSERT_TRUE(step->hit);
  ASSERT_NE(writableBytes(session->host().engine()), started);

  ASSERT_TRUE(session->stop().ok());
  ASSERT_TRUE(session->start().ok());
  EXPECT_EQ(session->state(), PanelSession::State::Started);
  EXPECT_TRUE(session->host().mouseListRegistered());

  // The same as a module opened afresh and started with the simulator's
  // variables as they now stand (the lever moved): the variables are the
  // simulator's and stay, the module's own state does not.
  auto reference = PanelSession::open(QUANDEL_GAU_PATH, {});
  ASSERT_TRUE(reference.ok()) << reference.error().message;
  for (const auto& [token, value] : session->host().variables())
    ASSERT_TRUE((*reference)->setVariable(token, value).ok());
  ASSERT_TRUE((*reference)->start().ok());
  EXPECT_EQ(writableBytes(session->host().engine()), writableBytes((*reference)->host().engine()));

  auto frame = session->frame();
  EXPECT_TRUE(frame.ok()) << frame.error().message;
  auto again = session->click(10, 100);
  ASSERT_TRUE(again.ok()) << again.error().message;
  EXPECT_EQ(again->handler, step->handler);
}

TEST(SessionLifecycle, AStartThatFailsHalfwayLeavesTheGaugeFailed) {
  // Its GaugeInstall faults after DllEntry and ModuleInit have run.
  auto opened = PanelSession::open(std::string(MISBEHAVING_FIXTURE_DIR) + "/invalid_instruction.gau", {});
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  PanelSession& session = **opened;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    auto started = session.start();
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().message.rfind("GaugeInstall: invalid instruction", 0), 0u) << started.error().message;
    EXPECT_EQ(session.state(), PanelSession::State::Failed);
    auto frame = session.frame();
    ASSERT_FALSE(frame.ok());
    EXPECT_EQ(frame.error().message, "frame: the gauge failed to start");
    auto click = session.click(20, 120);
    ASSERT_FALSE(click.ok());
    EXPECT_EQ(click.error().message, "click: the gauge failed to start");
  }
  EXPECT_TRUE(session.stop().ok()) << "stopping a gauge that never started does nothing";
  EXPECT_EQ(session.state(), PanelSession::State::Failed);
}

}  // namespace
