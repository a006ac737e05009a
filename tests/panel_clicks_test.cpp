// Clicks through the stand-in panel: the mouse list's boxes at their edges,
// and the road of one click from the hit test to the handle drawn lower.
#include <gtest/gtest.h>

#include "gauge_fixture.h"
#include "host/panel_session.h"
#include "record_layout.h"

namespace layout = quandel::layout;
using gb::host::KeyEvent;
using gb::host::PanelSession;

namespace {

// The parent box takes the background picture's 74 x 178 size. Boxes read as x, y, width, height.
TEST(PanelClicks, MouseLayoutTakesTheParentFromTheBackgroundPicture) {
  auto session = test::openSession();
  auto layout = session->mouseLayout();
  ASSERT_TRUE(layout.ok()) << layout.error().message;
  EXPECT_EQ(layout->parent, (gb::host::Box{0, 0, 74, 178}));
  ASSERT_EQ(layout->children.size(), 3u);
  EXPECT_EQ(layout->children[0].box, (gb::host::Box{0, 0, 38, 85}));
  EXPECT_EQ(layout->children[1].box, (gb::host::Box{0, 86, 38, 85}));
  // 172 + 6 = 178, so the last box ends at row 177, the parent's last row.
  EXPECT_EQ(layout->children[2].box, (gb::host::Box{0, 172, 38, 6})) << "clipped to row 177";
}

// `area` counts from 1 for the first child box, as the event log's "area 2" is the box at row 86.
// Rows 85 and 171 fall in the gaps between boxes, column 38 is one past a box's width of 38, and
// (73, 177) lies inside the parent but outside every child.
TEST(PanelClicks, HitTestAtTheBoundaries) {
  struct Case {
    int x, y;
    int area;  // index in the list, -1 for none
  };
  const Case cases[] = {
      {0, 0, 1},    {20, 84, 1},  {20, 85, -1}, {20, 86, 2},  {20, 170, 2}, {20, 171, -1},
      {20, 172, 3}, {20, 177, 3}, {20, 178, -1}, {37, 40, 1}, {38, 40, -1}, {37, 120, 2},
      {38, 120, -1}, {37, 175, 3}, {38, 175, -1}, {-1, 40, -1}, {20, -1, -1}, {73, 177, -1},
  };
  auto session = test::openSession();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    // A click that hits nothing still succeeds; only `hit` is false.
    auto outcome = session->click(c.x, c.y);
    ASSERT_TRUE(outcome.ok()) << outcome.error().message;
    EXPECT_EQ(outcome->hit, c.area >= 0);
    if (c.area >= 0) EXPECT_EQ(outcome->areaIndex, size_t(c.area));
  }
}

TEST(PanelClicks, NoClicksReachTheGaugeAfterKill) {
  auto session = test::openSession();
  ASSERT_TRUE(session->stop().ok());
  EXPECT_FALSE(session->host().mouseListRegistered());
  // Both logs are cleared after the stop, so any entry seen later could only come from the click.
  session->clearLog();
  session->host().clearLog();
  // The lever variable is recorded before the click, to prove the refused click left it unchanged.
  const double lever = session->host().variable(layout::kLeverPositionVariable);

  // Where the lever-step area was: its handler would send a set event.
  auto outcome = session->click(20, 120);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error().message, "click: the gauge has been stopped (GaugeKill ran)");
  EXPECT_TRUE(session->keyEventsSent().empty()) << "no key event is sent";
  EXPECT_TRUE(session->host().takeKeyEvents().empty());
  EXPECT_TRUE(session->host().log().empty()) << "no module code called a service";
  EXPECT_TRUE(session->log().empty()) << "no handler ran";
  EXPECT_EQ(session->host().variable(layout::kLeverPositionVariable), lever);
  EXPECT_EQ(session->state(), PanelSession::State::Stopped) << "the click did not start the gauge again";
}

TEST(PanelClicks, WorkIsRefusedUnlessTheGaugeIsStarted) {
  gb::host::PanelSession::Options options;
  auto opened = PanelSession::open(QUANDEL_GAU_PATH, options);
  ASSERT_TRUE(opened.ok()) << opened.error().message;
  PanelSession& session = **opened;
  // A single set of checks serves both states, not started and stopped. An ASSERT inside the
  // lambda returns only from the lambda, so the test goes on to its later steps.
  auto refusals = [&](const std::string& why) {
    SCOPED_TRACE(why);
    auto frame = session.frame();
    ASSERT_FALSE(frame.ok());
    EXPECT_EQ(frame.error().message, "frame: " + why);
    auto click = session.click(20, 120);
    ASSERT_FALSE(click.ok());
    EXPECT_EQ(click.error().message, "click: " + why);
    auto advance = session.advance(0.5);
    ASSERT_FALSE(advance.ok());
    EXPECT_EQ(advance.error().message, "advance: " + why);
    EXPECT_NE(session.state(), PanelSession::State::Started);
    EXPECT_EQ(session.simulatedTime(), 0.0) << "no time passed";
  };
  EXPECT_EQ(session.state(), PanelSession::State::Opened);
  refusals("the gauge is not started yet");
  // Variables may be set before the start: the first frame shows them.
  EXPECT_TRUE(session.setVariable(layout::kStripScrollVariable, -8000).ok());

  // A frame after start shows that the refusals came from the state and not from the session
  // itself.
  ASSERT_TRUE(session.start().ok());
  EXPECT_TRUE(session.frame().ok());
  ASSERT_TRUE(session.stop().ok());
  EXPECT_EQ(session.state(), PanelSession::State::Stopped);
  refusals("the gauge has been stopped (GaugeKill ran)");

  // Started again, as a panel loads the gauge anew, it answers clicks.
  ASSERT_TRUE(session.start().ok());
  // The same area as in the refusals now answers after the second start.
  auto click = session.click(20, 120);
  ASSERT_TRUE(click.ok()) << click.error().message;
  EXPECT_TRUE(click->hit);
}

TEST(PanelClicks, RoadOfOneClick) {
  auto session = test::openSession(16384.0 / 1.5);
  ASSERT_TRUE(session->frame().ok());
  // Element 2 is the handle, not shifted before the click.
  EXPECT_EQ(session->lastFrame().elements[2].dy, 0);

  // 1-2. The middle area's handler sends the set event with 4096.
  auto outcome = session->click(20, 120);
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_EQ(outcome->areaIndex, 2u);
  EXPECT_EQ(outcome->result, 0u);
  EXPECT_EQ(outcome->events, (std::vector<KeyEvent>{{layout::kSpeedBrakeSetEvent, 4096}}));
  // 3. The model moves 326 there over simulated time.
  EXPECT_EQ(session->host().variable(layout::kLeverPositionVariable), 0.0);
  ASSERT_TRUE(session->advance(0.2).ok());
  double partway = session->host().variable(layout::kLeverPositionVariable);
  EXPECT_GT(partway, 0.0);
  // After 0.2 s the lever is strictly between the two positions; by 1.2 s in all it has reached
  // 4096 exactly.
  EXPECT_LT(partway, 4096.0);
  ASSERT_TRUE(session->advance(1.0).ok());
  EXPECT_EQ(session->host().variable(layout::kLeverPositionVariable), 4096.0);
  // 4-5. The callback passes 4096 on; the handle is drawn 9 pixels lower.
  auto frame = session->frame();
  ASSERT_TRUE(frame.ok());
  EXPECT_EQ(frame->elements[2].yValue, 4096.0);
  // 4096 x 0.002155 = 8.83, which rounds to the 9 pixels expected.
  EXPECT_EQ(frame->elements[2].dy, 9);
}

TEST(PanelClicks, ArmToggleWithTheLeverStowedParksTheHandleAtTheArmedMark) {
  auto session = test::openSession();
  auto outcome = session->click(20, 40);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->events, (std::vector<KeyEvent>{{layout::kSpeedBrakeArmToggleEvent, 0}}));
  // The host's flag flips as soon as the toggle event is handled.
  EXPECT_EQ(session->host().variable(layout::kArmFlagVariable), 1.0);
  // The flag reaches the module at the next update; the callback sees it
  // from the update after (the element list refreshes first).
  ASSERT_TRUE(session->frame().ok());
  // Two frames are needed: the first brings the flag to the module, and the second frame's
  // callback draws with it.
  auto frame = session->frame();
  ASSERT_TRUE(frame.ok());
  EXPECT_EQ(frame->elements[2].yValue, 2500.0);
  // 2500 x 0.002155 = 5.39, which rounds to 5 pixels.
  EXPECT_EQ(frame->elements[2].dy, 5);
  // Toggled again, the handle goes back to its place.
  ASSERT_TRUE(session->click(20, 40).ok());
  ASSERT_TRUE(session->frame().ok());
  frame = session->frame();
  EXPECT_EQ(frame->elements[2].dy, 0);
}

TEST(PanelClicks, EventLogTellsTheRoad) {
  auto session = test::openSession();
  session->clearLog();
  ASSERT_TRUE(session->click(20, 120).ok());
  std::vector<std::string> lines;
  for (const auto& entry : session->log()) lines.push_back(gb::host::formatLogEntry(entry));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "click 20 120");
  // rfind at position 0 checks only a prefix, so the line may carry more after "returned 0".
  EXPECT_EQ(lines[1].rfind("  area 2 (0,86 38x85): handler quandel::LeverStepUp [lever/detent_handlers.cpp:17] returned 0", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "key event SpeedBrakeSetEvent 4096");
  EXPECT_EQ(lines[3], "var 326 LeverPosition: 0 -> 4096");

  // The same road as fields.
  const auto& log = session->log();
  // std::get throws if an entry holds a different type, failing the test when the log's order
  // changes.
  const auto& click = std::get<gb::host::ClickEntry>(log[0]);
  EXPECT_EQ(click.x, 20);
  EXPECT_EQ(click.y, 120);
  ASSERT_TRUE(click.area.has_value());
  EXPECT_EQ(click.area->index, 2u);
  EXPECT_EQ(click.area->box, (gb::host::Box{0, 86, 38, 85}));
  const auto& handler = std::get<gb::host::HandlerReturnEntry>(log[1]);
  // The handler that returned is the one registered for the clicked area.
  EXPECT_EQ(handler.area.handler, click.area->handler);
  EXPECT_EQ(handler.result, 0u);
  EXPECT_EQ(std::get<gb::host::KeyEventEntry>(log[2]).event,
            (gb::host::KeyEvent{layout::kSpeedBrakeSetEvent, 4096}));
  const auto& change = std::get<gb::host::VariableChangeEntry>(log[3]).change;
  EXPECT_EQ(change.token, layout::kLeverPositionVariable);
  EXPECT_EQ(change.before, 0.0);
  EXPECT_EQ(change.after, 4096.0);
}

TEST(PanelClicks, AClickWhereNoAreaIsLogsNoArea) {
  auto session = test::openSession();
  session->clearLog();
  // Column 60 is inside the 74-pixel parent but past the boxes' last column, 37.
  auto outcome = session->click(60, 120);  // right of the areas' columns
  ASSERT_TRUE(outcome.ok()) << outcome.error().message;
  EXPECT_FALSE(outcome->hit);
  // A miss logs two entries: the click without an area, and the "no area there" line.
  ASSERT_EQ(session->log().size(), 2u);
  EXPECT_FALSE(std::get<gb::host::ClickEntry>(session->log()[0]).area.has_value());
  EXPECT_EQ(gb::host::formatLogEntry(session->log()[1]), "  no area there");
}

TEST(PanelClicks, UserVariablesAreChecked) {
  auto session = test::openSession();
  // An unknown token is refused, and the message lists the three tokens this gauge uses. A known
  // token with a value like -8000 is accepted.
  auto status = session->setVariable(999, 1.0);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().message, "unknown host variable token 999 (this gauge's variables: 318 StripOffset, 324 ArmFlag, 326 LeverPosition)");
  EXPECT_TRUE(session->setVariable(layout::kStripScrollVariable, -8000).ok());
}

}  // namespace
