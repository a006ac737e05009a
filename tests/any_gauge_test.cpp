// The bench on a gauge other than quandel.gau (tests/fixtures/trim/): the
// variables a session knows are the tokens the module names and the two the
// speed-brake model drives, each with the range its records or the model
// give; key events no model answers are only logged; and a fault in a
// fixture module is named by the routine its symbols give.
#include <gtest/gtest.h>

#include <fstream>

#include <map>
#include <optional>
#include <string>
#include <variant>

#include "cli_runner.h"
#include "host/panel_session.h"

namespace {

using gb::host::PanelSession;
using gb::host::ValueRange;

std::unique_ptr<PanelSession> openGauge(const std::string& path) {
  gb::Result<std::unique_ptr<PanelSession>> session = PanelSession::open(path, {});
  if (!session) {
    ADD_FAILURE() << session.error().message;
    return nullptr;
  }
  return std::move(*session);
}

// Each variable the session knows once started, and its range (none: any finite value).
using Known = std::map<uint32_t, std::optional<std::pair<double, double>>>;

Known knownVariables(const PanelSession& session) {
  Known known;
  for (const auto& [token, value] : session.host().variables()) {
    std::optional<ValueRange> range = session.host().variableRange(token);
    known[token] = range ? std::optional(std::pair(range->min, range->max)) : std::nullopt;
  }
  return known;
}

TEST(AnyGauge, SessionKnowsTheTokensItsModuleNamesAndTheModels) {
  // The speed brake's group attaches to quandel (its records name 326), not
  // to trim, which sees only its own variables.
  const std::pair<double, double> lever{0, 16382};
  const Known trimAxes = {{700, std::pair(0.0, 1000.0)},  // the drum's axis
                          {701, std::nullopt},
                          {702, std::nullopt}};
  Known trimStarted = trimAxes;
  trimStarted[703] = std::nullopt;  // bound through InitializeVar only
  const Known quandel = {{318, std::pair(-16384.0, 16384.0)}, {324, std::nullopt}, {326, lever}};
  const struct {
    const char* name;
    const char* path;
    Known loaded, started;  // the axes' tokens are known from load
  } cases[] = {
      {"quandel", QUANDEL_GAU_PATH, quandel, quandel},
      {"trim", TRIM_GAU_PATH, trimAxes, trimStarted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<PanelSession> session = openGauge(c.path);
    ASSERT_TRUE(session);
    EXPECT_EQ(knownVariables(*session), c.loaded);
    ASSERT_TRUE(session->start()) << "start";
    EXPECT_EQ(knownVariables(*session), c.started);
  }
}

TEST(AnyGauge, SettingAVariableTakesTheGaugesTokensInTheirRanges) {
  const struct {
    const char* path;
    uint32_t token;
    double value;
    const char* error;  // empty: accepted
  } cases[] = {
      {TRIM_GAU_PATH, 700, 1000, ""},
      {TRIM_GAU_PATH, 700, 1000.5, "variable 700 takes values from 0 to 1000, not 1000.5"},
      {TRIM_GAU_PATH, 701, -1e300, ""},
      {TRIM_GAU_PATH, 703, 7, ""},
      {TRIM_GAU_PATH, 326, 16383,
       "unknown host variable token 326 LeverPosition (this gauge's variables: 700, 701, 702, 703)"},
      {TRIM_GAU_PATH, 318, 0, "unknown host variable token 318 StripOffset (this gauge's variables: 700, 701, 702, 703)"},
      {QUANDEL_GAU_PATH, 700, 0, "unknown host variable token 700 (this gauge's variables: 318 StripOffset, 324 ArmFlag, 326 LeverPosition)"},
      {QUANDEL_GAU_PATH, 318, -16385, "variable 318 StripOffset takes values from -16384 to 16384, not -16385"},
      {QUANDEL_GAU_PATH, 324, 5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.token));
    std::unique_ptr<PanelSession> session = openGauge(c.path);
    ASSERT_TRUE(session);
    ASSERT_TRUE(session->start());
    gb::Status set = session->setVariable(c.token, c.value);
    if (*c.error) {
      ASSERT_FALSE(set);
      EXPECT_EQ(set.error().message, c.error);
    } else {
      ASSERT_TRUE(set) << set.error().message;
      EXPECT_EQ(session->host().variable(c.token), c.value);
    }
  }
}

TEST(AnyGauge, KeyEventsNoModelAnswersAreLoggedAndChangeNothing) {
  std::unique_ptr<PanelSession> session = openGauge(TRIM_GAU_PATH);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->start());
  const std::map<uint32_t, double> before = session->host().variables();
  gb::Result<gb::host::ClickOutcome> up = session->click(100, 30);  // trim up: 0x00010201 with 5
  ASSERT_TRUE(up) << up.error().message;
  ASSERT_EQ(up->events.size(), 1u);
  EXPECT_EQ(up->events[0], (gb::host::KeyEvent{0x00010201, 5}));
  EXPECT_TRUE(up->changes.empty());
  EXPECT_EQ(session->host().variables(), before);
  size_t keyEntries = 0;
  for (const gb::host::LogEntry& entry : session->log()) {
    keyEntries += std::holds_alternative<gb::host::KeyEventEntry>(entry);
    EXPECT_FALSE(std::holds_alternative<gb::host::NoteEntry>(entry));
  }
  EXPECT_EQ(keyEntries, 1u);
}

TEST(AnyGauge, FaultInAFixtureModuleNamesTheRoutineAndTheSourceLineFromItsSymbols) {
  // unmapped_read.gau.sym lies beside the module, as the build writes it,
  // with its line table: the faulting instruction is the fixture's line
  // that writes the routine out.
  std::ifstream source(SOURCE_DIR "/tests/fixtures/misbehaving/bad_install.cpp");
  std::string text;
  int line = 0;
  for (int number = 1; line == 0 && std::getline(source, text); ++number)
    if (text.starts_with("BAD_INSTALL(\"movl $0x12345678, %ecx")) line = number;
  ASSERT_NE(line, 0);
  test::Outcome run = test::gaugebench({"render", MISBEHAVING_FIXTURE_DIR "/unmapped_read.gau", "-o", "/dev/null"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("read of unmapped memory at 0x12345678 at GaugeInstall+0x5 [bad_install.cpp:" +
                         std::to_string(line) + "] (mov eax, dword ptr [ecx])"),
            std::string::npos)
      << run.err;
}

}  // namespace

namespace {

TEST(AnyGauge, AnUnknownTokenIsRefusedWithTheFirstOfTheGaugesVariables) {
  std::map<uint32_t, double> many;
  for (uint32_t token = 1; token <= 20; ++token) many[token] = 0.0;
  const struct {
    std::map<uint32_t, double> known;
    const char* message;
  } cases[] = {
      {{{324, 0}, {326, 0}}, "unknown host variable token 999 (this gauge's variables: 324, 326)"},
      {many,
       "unknown host variable token 999 (this gauge's variables: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, "
       "14, 15, 16 and 4 more)"},
  };
  for (const auto& c : cases) EXPECT_EQ(gb::host::unknownVariable(999, c.known).message, c.message);
}

}  // namespace
