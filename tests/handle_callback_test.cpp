// HandlePositionCallback: the armed mark while the lever is stowed and the
// arm flag is exactly 1, the position unchanged otherwise; and it changes
// nothing in the module.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gauge_fixture.h"
#include "record_layout.h"

namespace layout = quandel::layout;

namespace {

// Runs once per engine base. It reads, from the third of the gauge's four elements, the y axis's
// value callback and the address of that axis's variable.
class HandleCallback : public test::LoadedGauge {
 protected:
  void SetUp() override {
    LoadedGauge::SetUp();
    // When the base setup has already stopped the test, the element records are left untouched.
    if (setUpStopped()) return;
    ASSERT_EQ(records.elements.size(), 4u);
    callback = records.elements[2].yAxis->callback;
    positionVar = records.elements[2].yAxis->variable.address;
  }
  // The arm flag reaches the module through InitializeVar at install.
  void installWithArmFlag(double flag) {
    host->setVariable(layout::kArmFlagVariable, flag);
    ASSERT_TRUE(host->gaugeInstall(0).ok());
  }
  // Writes the position into the variable's value field, then calls the callback with the
  // variable's address. A failed call returns NaN, and NaN equals no expected value.
  double evaluate(double position) {
    EXPECT_TRUE(host->engine().writeF64(positionVar + layout::ModuleVar::value, position).ok());
    auto result = host->callValueCallback(callback, positionVar);
    EXPECT_TRUE(result.ok()) << result.error().message;
    return result.ok() ? *result : std::numeric_limits<double>::quiet_NaN();
  }

  uint32_t callback = 0;
  uint32_t positionVar = 0;
};

TEST_P(HandleCallback, CasesTable) {
  struct Case {
    double position, flag, expected;
  };
  // The position 0 with flag 1 gives 2500, and -0.0 counts too, since it compares equal to 0.0.
  // The flag 1.0000000000000002 is the next double above 1, so it does not arm.
  const Case cases[] = {
      {0.0, 1.0, 2500.0},  {-0.0, 1.0, 2500.0},  {0.0, 0.0, 0.0},     {0.0, 0.5, 0.0},
      {0.0, 2.0, 0.0},     {0.0, -1.0, 0.0},     {0.001, 1.0, 0.001}, {4096.0, 1.0, 4096.0},
      {2500.0, 0.0, 2500.0}, {2500.0, 1.0, 2500.0}, {16382.0, 1.0, 16382.0}, {-5.0, 1.0, -5.0},
      {0.0, 1.0000000000000002, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.position) + ", flag " + std::to_string(c.flag));
    ASSERT_NO_FATAL_FAILURE(reload());
    installWithArmFlag(c.flag);
    double result = evaluate(c.position);
    EXPECT_EQ(result, c.expected);
    // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign is checked on its own: the position must
    // come back unchanged down to its sign.
    if (c.expected == 0.0) EXPECT_EQ(std::signbit(result), std::signbit(c.position));
  }
}

TEST_P(HandleCallback, BeforeAnyFlagIsStoredTheLeverIsNotArmed) {
  // gaugeInstall is never called, so the module has not yet received the flag.
  host->setVariable(layout::kArmFlagVariable, 1.0);  // not yet handed to the module
  EXPECT_EQ(evaluate(0.0), 0.0);
}

TEST_P(HandleCallback, FollowsTheFlagAsLastStoredByUpdate) {
  installWithArmFlag(0.0);
  EXPECT_EQ(evaluate(0.0), 0.0);
  host->setVariable(layout::kArmFlagVariable, 1.0);
  EXPECT_EQ(evaluate(0.0), 0.0) << "not asked of the host";
  // Only the update hands the module the flag that setVariable changed.
  ASSERT_TRUE(host->gaugeUpdate().ok());
  EXPECT_EQ(evaluate(0.0), 2500.0);
}

// Takes the module's bytes with the position at 0. After each call it puts the position back to 0
// before comparing, so only the callback's own writes could make the bytes differ.
TEST_P(HandleCallback, ChangesNoByteOfTheModule) {
  installWithArmFlag(1.0);
  const auto& m = host->engine();
  ASSERT_TRUE(host->engine().writeF64(positionVar + layout::ModuleVar::value, 0.0).ok());
  auto before = test::expectOk(m.readBytes(m.moduleBase(), m.moduleSize()));
  for (double position : {0.0, 4096.0}) {
    ASSERT_TRUE(host->engine().writeF64(positionVar + layout::ModuleVar::value, position).ok());
    ASSERT_TRUE(host->callValueCallback(callback, positionVar).ok());
    ASSERT_TRUE(host->engine().writeF64(positionVar + layout::ModuleVar::value, 0.0).ok());
    EXPECT_EQ(test::expectOk(m.readBytes(m.moduleBase(), m.moduleSize())), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, HandleCallback, testing::ValuesIn(test::kEngineBases), test::baseName);

}  // namespace
