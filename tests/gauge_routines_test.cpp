// The gauge routines' service calls, in order, with their arguments, and the
// entry and hooks; at the preferred base and at another one.
#include <gtest/gtest.h>

#include "gauge_fixture.h"
#include "record_layout.h"
#include "support/number_text.h"

namespace layout = quandel::layout;
using gb::machine::ServiceCall;
using gb::host::ServiceLog;

namespace {

// Loads the gauge for each base in test::kEngineBases and caches the element list head and the
// gauge header's address from records, so every expectation follows the base rather than fixed
// numbers.
class GaugeRoutines : public test::LoadedGauge {
 protected:
  void SetUp() override {
    LoadedGauge::SetUp();
    // When the base fixture's setup stopped, head and gauge stay at zero instead of being read
    // from records.
    if (setUpStopped()) return;
    head = records.header.head;
    gauge = records.header.address;
  }
  // Installs, then forgets the install's calls; returns the install's log.
  ServiceLog install(uint32_t argument = 0) {
    // Clearing before and after the install keeps the returned log to exactly the install's calls,
    // and leaves host->log() empty for whatever the test checks next.
    host->clearLog();
    EXPECT_TRUE(host->gaugeInstall(argument).ok());
    ServiceLog log = host->log();
    host->clearLog();
    return log;
  }
  // Installs the gauge, so callers start with the mouse list registered, and returns the first
  // InitializeVar call's first argument; with no such call it records a failure and returns 0.
  uint32_t armFlagVar() {
    // The only ModuleVar handed to InitializeVar.
    ServiceLog log = install();
    for (const ServiceCall& call : log)
      if (call.service == "InitializeVar") return call.args[0];
    ADD_FAILURE() << "no InitializeVar call";
    return 0;
  }

  uint32_t head = 0;
  uint32_t gauge = 0;
};

// Reasons 0 to 3 each return 1, and none of the four calls reaches a service.
TEST_P(GaugeRoutines, EntryAnswersOneForEveryReason) {
  for (uint32_t reason : {0u, 1u, 2u, 3u}) {
    auto result = host->callEntry(reason);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(*result, 1u) << "reason " << reason;
  }
  EXPECT_TRUE(host->log().empty());
}

TEST_P(GaugeRoutines, HooksDoNothing) {
  ASSERT_TRUE(host->callInitHook().ok());
  ASSERT_TRUE(host->callDeinitHook().ok());
  EXPECT_TRUE(host->log().empty());
}

// Install makes four calls in a fixed order: the element list install with the head and the
// argument, the arm flag's InitializeVar, then the mouse list install and register with the gauge
// header.
TEST_P(GaugeRoutines, InstallCallsInOrderWithThePictureReference) {
  ServiceLog log = install(0);
  ASSERT_EQ(log.size(), 4u);
  // The first element's image field is read only after the install because the host writes it
  // during ElementListInstall; MouseListInstall then gets that value plus 4, e.g. 0x1000 gives
  // 0x1004.
  const uint32_t background = records.elements[0].address;
  auto image = test::expectOk(host->engine().readU32(background + layout::ElementBody::image));
  ASSERT_NE(image, 0u) << "the host filled image during ElementListInstall";
  // The host places the variable and the mouse list, so their addresses come from the log and only
  // their positions in it are checked.
  uint32_t varAddress = log[1].args.at(0);
  uint32_t mouseList = log[2].args.at(0);
  EXPECT_EQ(log[0], (ServiceCall{"ElementListInstall", {head, 0}}));
  EXPECT_EQ(log[1].service, "InitializeVar");
  EXPECT_EQ(log[2], (ServiceCall{"MouseListInstall", {mouseList, gauge, image + 4}}));
  EXPECT_EQ(log[3], (ServiceCall{"MouseListRegister", {mouseList, gauge}}));
  // The variable is the arm flag, token 324.
  auto var = test::expectOk(gb::host::decodeModuleVar(host->engine(), varAddress));
  EXPECT_EQ(var.token, 324u);
  EXPECT_TRUE(host->mouseListRegistered());
}

TEST_P(GaugeRoutines, ArgumentsPassBitForBit) {
  // Values with the top bit set and clear, at both ends of the range, would show any sign
  // extension or truncation on the way to the service.
  for (uint32_t argument : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
    SCOPED_TRACE(gb::hex(argument));
    ServiceLog log = install(argument);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], (ServiceCall{"ElementListInstall", {head, argument}}));
    ASSERT_TRUE(host->gaugeGenerate(argument).ok());
    EXPECT_EQ(host->log(), (ServiceLog{{"ElementListGenerate", {head, argument}}}));
    host->clearLog();
  }
}

TEST_P(GaugeRoutines, EachRoutinePassesTheHead) {
  // armFlagVar installs first, so kill finds a registered mouse list to unregister.
  const uint32_t armFlag = armFlagVar();
  const uint32_t mouseList = host->mouseList();
  struct Case {
    const char* name;
    std::function<gb::Status()> call;
    ServiceLog expected;
  };
  // Kill comes last because it unregisters the mouse list, which the check after the loop expects;
  // update's LookupVar must follow its ElementListUpdate.
  const Case cases[] = {
      {"query", [&] { return host->gaugeQuery(); }, {{"ElementListQuery", {head}}}},
      {"initialize", [&] { return host->gaugeInitialize(); }, {{"ElementListInitialize", {head}}}},
      {"update", [&] { return host->gaugeUpdate(); },
       {{"ElementListUpdate", {head}}, {"LookupVar", {armFlag}}}},
      {"draw", [&] { return host->gaugeDraw(); }, {{"ElementListDraw", {head}}}},
      {"kill", [&] { return host->gaugeKill(); },
       {{"MouseListUnregister", {mouseList, gauge}}, {"ElementListKill", {head}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared per case so the log holds only that routine's calls.
    host->clearLog();
    gb::Status status = c.call();
    ASSERT_TRUE(status.ok()) << status.error().message;
    EXPECT_EQ(host->log(), c.expected);
  }
  EXPECT_FALSE(host->mouseListRegistered()) << "kill unregisters the mouse list";
}

TEST_P(GaugeRoutines, EveryRoutineReadsTheHeadAfresh) {
  install();
  // The host may store another head through the header's elementList.
  const uint32_t other = records.elements[1].address;
  // Overwrites the word at the header's elementList address with the second element's address;
  // each routine's first call must then carry that address, not the head cached in SetUp.
  ASSERT_TRUE(host->engine().writeU32(records.header.elementList, other).ok());
  struct Case {
    std::function<gb::Status()> call;
    const char* service;
  };
  const Case cases[] = {
      {[&] { return host->gaugeQuery(); }, "ElementListQuery"},
      {[&] { return host->gaugeInitialize(); }, "ElementListInitialize"},
      {[&] { return host->gaugeUpdate(); }, "ElementListUpdate"},
      {[&] { return host->gaugeGenerate(5); }, "ElementListGenerate"},
      {[&] { return host->gaugeDraw(); }, "ElementListDraw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.service);
    host->clearLog();
    ASSERT_TRUE(c.call().ok());
    ASSERT_FALSE(host->log().empty());
    EXPECT_EQ(host->log()[0].service, c.service);
    EXPECT_EQ(host->log()[0].args.at(0), other);
  }
}

TEST_P(GaugeRoutines, QueryGoesThroughTheHeadersElementList) {
  // Point the header's elementList at another variable, holding the strip:
  // GaugeQuery follows it, the other routines read ElementListHead itself.
  auto& m = host->engine();
  // The header field is made to point at a fresh 4-byte word holding the strip's address; query
  // dereferences the field and logs the strip, while draw still logs the original head.
  const uint32_t strip = records.elements[1].address;
  const uint32_t variable = test::expectOk(m.allocate(4));
  ASSERT_TRUE(m.writeU32(variable, strip).ok());
  ASSERT_TRUE(m.writeU32(gauge + layout::GaugeHeader::elementList, variable).ok());
  host->clearLog();
  ASSERT_TRUE(host->gaugeQuery().ok());
  ASSERT_TRUE(host->gaugeDraw().ok());
  EXPECT_EQ(host->log(), (ServiceLog{{"ElementListQuery", {strip}}, {"ElementListDraw", {head}}}));
}

TEST_P(GaugeRoutines, ServiceTableIsReadAfreshAtEveryCall) {
  // A second table like the first, but whose draw slot holds the query
  // service: if GaugeDraw goes through it, the log says ElementListQuery.
  auto& m = host->engine();
  const uint32_t original = m.serviceTableAddress();
  auto table = test::expectOk(m.readBytes(original, 0x100));
  uint32_t copy = test::expectOk(m.allocate(0x100));
  // Copies the 4-byte query entry over the draw entry in the local copy of 0x100 bytes, so the
  // copy differs from the original only in the draw slot.
  std::copy_n(table.begin() + layout::PanelServices::elementListQuery, 4,
              table.begin() + layout::PanelServices::elementListDraw);
  ASSERT_TRUE(m.writeBytes(copy, table).ok());
  // The import entry's table-address field is where the module finds the table; with a draw
  // through the copy and then one through the original, the log reads query then draw.
  const uint32_t slot = host->entryPoints().importTable + layout::ImportEntry::tableAddress;

  ASSERT_TRUE(m.writeU32(slot, copy).ok());
  ASSERT_TRUE(host->gaugeDraw().ok());
  ASSERT_TRUE(m.writeU32(slot, original).ok());
  ASSERT_TRUE(host->gaugeDraw().ok());
  EXPECT_EQ(host->log(), (ServiceLog{{"ElementListQuery", {head}}, {"ElementListDraw", {head}}}));
}

TEST_P(GaugeRoutines, SecondInstallRepeatsItsCallsAndKillAlwaysMakesTwo) {
  ServiceLog first = install(7);
  ServiceLog second = install(7);
  EXPECT_EQ(first.size(), 4u);
  EXPECT_EQ(second.size(), 4u);
  // The second kill runs with the mouse list already unregistered and still makes both calls, in
  // the same order.
  for (int i = 0; i < 2; ++i) {
    host->clearLog();
    ASSERT_TRUE(host->gaugeKill().ok());
    ASSERT_EQ(host->log().size(), 2u);
    EXPECT_EQ(host->log()[0].service, "MouseListUnregister");
    EXPECT_EQ(host->log()[1].service, "ElementListKill");
  }
}

TEST_P(GaugeRoutines, UpdateRefreshesTheArmFlagAfterTheElementList) {
  const uint32_t armFlag = armFlagVar();
  // Update's LookupVar should copy the host's current value, 1.0, into the ModuleVar's value
  // field.
  host->setVariable(layout::kArmFlagVariable, 1.0);
  ASSERT_TRUE(host->gaugeUpdate().ok());
  EXPECT_EQ(test::expectOk(host->engine().readF64(armFlag + layout::ModuleVar::value)), 1.0);
}

// Runs every test once per engine base, each instance named by test::baseName.
INSTANTIATE_TEST_SUITE_P(Bases, GaugeRoutines, testing::ValuesIn(test::kEngineBases), test::baseName);

}  // namespace
