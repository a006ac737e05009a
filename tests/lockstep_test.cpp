// The two engines in lockstep: the example tour and a long random session
// (clicks, frames, time, kill and install) agree call by call; a module that
// answers with the processor's signature makes `play --engine both` stop
// with a divergence; and the usage rules of --engine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "cli/app.h"
#include "cli_runner.h"
#include "folder_test.h"
#include "gauge_fixture.h"
#include "scenario/lockstep.h"

namespace {

using gb::machine::EngineKind;

using test::gaugebench;
using test::Outcome;

// Adds a temporary folder and a helper that opens a session on a chosen engine; a failed open is
// recorded with ADD_FAILURE and returns nullptr.
class Lockstep : public test::FolderTest {
 protected:
  Lockstep() : FolderTest("lockstep-test") {}
  void SetUp() override {
    FolderTest::SetUp();
    // Skipping in SetUp skips every test in this fixture on a machine that has no native engine.
    SKIP_WITHOUT_ENGINE(EngineKind::Native);
  }
  // Writes the script text to s.txt in the folder and returns the value of write(), which callers
  // pass to play as the script argument.
  std::string script(const std::string& text) const { return write("s.txt", text); }
  std::unique_ptr<gb::host::PanelSession> open(EngineKind engine) {
    gb::host::PanelSession::Options options;
    options.host.engine = engine;
    auto session = gb::host::PanelSession::open(QUANDEL_GAU_PATH, options);
    if (!session) {
      ADD_FAILURE() << session.error().message;
      return nullptr;
    }
    return std::move(*session);
  }
};

TEST_F(Lockstep, TheLeverTourAgreesOnBothEnginesAndMatchesItsGoldenFrames) {
  Outcome run = gaugebench({"play", QUANDEL_GAU_PATH, SCENARIOS_DIR "/lever-tour.txt", "-o", (dir / "tour").string(),
                            "--instant", "--engine", "both"});
  ASSERT_EQ(run.status, 0) << run.err;
  // All 47 steps of the tour must pass while both engines run side by side.
  EXPECT_NE(run.out.find("all 47 steps passed; "), std::string::npos) << run.out;
  // The recorded session's whole frames, target and rate run on both engines too.
  Outcome recorded = gaugebench({"play", QUANDEL_GAU_PATH, SCENARIOS_DIR "/recorded-session.txt", "-o",
                                 (dir / "recorded").string(), "--engine", "both"});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
}

TEST_F(Lockstep, AProcessorSignatureIsADivergence) {
  const std::string fixture = MISBEHAVING_FIXTURE_DIR "/cpuid_signature.gau";
  Outcome run = gaugebench({"play", fixture, script("advance 0.1\n"), "-o", dir.string(), "--engine", "both"});
  // Exit status 1, with a message on stderr that starts with "divergence at call ", names the
  // GaugeInstall start, and gives the eax value for each engine.
  EXPECT_EQ(run.status, 1);
  // "divergence at call 3 (GaugeInstall, start): eax 0x663 on unicorn, 0xa0671 on native"
  EXPECT_EQ(run.err.rfind("divergence at call ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("(GaugeInstall, start): eax 0x"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" on unicorn, 0x"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" on native\n"), std::string::npos) << run.err;
  // The same module on one engine at a time plays without complaint.
  for (const char* engine : {"unicorn", "native"})
    EXPECT_EQ(gaugebench({"play", fixture, script("advance 0.1\n"), "--engine", engine}).status, 0) << engine;
}

TEST_F(Lockstep, ALongRandomSessionAgreesCallByCall) {
  auto emulated = open(EngineKind::Unicorn);
  auto native = open(EngineKind::Native);
  ASSERT_TRUE(emulated && native);
  // check(label) compares the two sessions and returns nullopt when they agree, or a divergence
  // message that includes the label.
  gb::scenario::Lockstep lockstep(*emulated, *native);
  // Runs the same action on both sessions and requires that both succeed or both fail; the
  // action's error does not stop the run, because check() then compares the two sessions.
  auto both = [&](auto action) {
    gb::Status a = action(*emulated);
    gb::Status b = action(*native);
    EXPECT_EQ(a.ok(), b.ok());
  };
  both([](gb::host::PanelSession& s) { return s.start(); });
  ASSERT_EQ(lockstep.check("start"), std::nullopt);

  // A fixed seed makes the 1500 actions the same on every run.
  std::mt19937 random(12);  // fixed: a failure can be replayed
  // Picks 0 to 54 click (55%), 55 to 79 advance (25%), 80 to 94 frame (15%) and 95 to 99 kill and
  // install (5%); the click ranges start at -5, so some points lie left of or above the origin.
  std::uniform_int_distribution<int> action(0, 99), x(-5, 80), y(-5, 185);
  std::uniform_real_distribution<double> seconds(0.0, 0.6);
  for (int i = 0; i < 1500; ++i) {
    const int pick = action(random);
    std::string what;
    if (pick < 55) {
      const int px = x(random), py = y(random);
      what = "click " + std::to_string(px) + " " + std::to_string(py);
      both([&](gb::host::PanelSession& s) {
        auto outcome = s.click(px, py);
        return outcome ? gb::Status(gb::Ok{}) : gb::Status(outcome.error());
      });
    } else if (pick < 80) {
      const double t = seconds(random);
      what = "advance " + std::to_string(t);
      both([&](gb::host::PanelSession& s) { return s.advance(t); });
    } else if (pick < 95) {
      what = "frame";
      both([](gb::host::PanelSession& s) {
        auto frame = s.frame();
        return frame ? gb::Status(gb::Ok{}) : gb::Status(frame.error());
      });
    } else {
      what = "kill and install";
      both([](gb::host::PanelSession& s) { return s.stop(); });
      both([](gb::host::PanelSession& s) { return s.start(); });
    }
    // Checking after every action, with the action's index and kind in the label, puts the first
    // action after which the sessions differ into the message.
    auto divergence = lockstep.check("action " + std::to_string(i) + ", " + what);
    ASSERT_EQ(divergence, std::nullopt);
  }
  // Over the 1500 actions, the check calls must have compared more than 5000 items in total.
  EXPECT_GT(lockstep.compared(), 5000u);
}

TEST(EngineOption, WriteWatchingIsTheEmulatorsAlone) {
  for (const char* engine : {"native", "both"}) {
    Outcome run = gaugebench({"play", QUANDEL_GAU_PATH, SCENARIOS_DIR "/lever-tour.txt", "--engine", engine,
                              "--watch-writes"});
    // --watch-writes with the native engine or both engines is a usage error: status 2 and this
    // exact two-line message.
    EXPECT_EQ(run.status, 2) << engine;
    EXPECT_EQ(run.err, "gaugebench: --watch-writes needs the emulator (--engine unicorn)\n"
                       "Run 'gaugebench play --help' for usage.\n");
  }
  EXPECT_EQ(gaugebench({"render", QUANDEL_GAU_PATH, "-o", "x.png", "--engine", "native", "--watch-writes"}).status, 2);
  // render with both engines, and an unknown engine name for play, are also usage errors with
  // status 2.
  EXPECT_EQ(gaugebench({"render", QUANDEL_GAU_PATH, "-o", "x.png", "--engine", "both"}).status, 2);
  EXPECT_EQ(gaugebench({"play", QUANDEL_GAU_PATH, "s.txt", "--engine", "qemu"}).status, 2);
}

}  // namespace

namespace {

// The lockstep machinery on two emulators, so that it is exercised on every
// machine: two sessions agree; a variable set on one side only, or a byte
// changed in one side's image, is a divergence.
TEST(LockstepOnTwoEmulators, AgreesAndFindsAnInjectedDifference) {
  // Uses EXPECT rather than ASSERT because the lambda must return a session.
  auto open = [] {
    auto session = gb::host::PanelSession::open(QUANDEL_GAU_PATH, {});
    EXPECT_TRUE(session.ok());
    EXPECT_TRUE((*session)->start().ok());
    return std::move(*session);
  };
  auto a = open(), b = open();
  gb::scenario::Lockstep lockstep(*a, *b);
  // Both sessions run one frame before the first check, so the sessions are compared after the
  // same work.
  for (auto* s : {a.get(), b.get()}) ASSERT_TRUE(s->frame().ok());
  EXPECT_EQ(lockstep.check("frame").value_or("agree"), "agree");
  EXPECT_GT(lockstep.compared(), 0u);

  // Writes 0xA5A5A5A5 at the start of b's first writable range; the check must report a byte that
  // differs, with 0xa5 on the mirror side.
  ASSERT_TRUE(b->host().engine().writeU32(b->host().engine().writableRanges().at(0).first, 0xA5A5A5A5).ok());
  const std::string image = lockstep.check("poke").value_or("agree");
  EXPECT_EQ(image.rfind("divergence after call ", 0), 0u) << image;
  EXPECT_NE(image.find("(poke): byte at "), std::string::npos) << image;
  EXPECT_NE(image.find(", 0xa5 on unicorn mirror"), std::string::npos) << image;
}

TEST(LockstepOnTwoEmulators, AVariableSetOnOneSideOnlyIsADivergence) {
  auto a = gb::host::PanelSession::open(QUANDEL_GAU_PATH, {});
  auto b = gb::host::PanelSession::open(QUANDEL_GAU_PATH, {});
  ASSERT_TRUE(a.ok() && b.ok());
  gb::scenario::Lockstep lockstep(**a, **b);
  // The variable is set on b only, with no frame run, so the check reports variable 318 with 5 on
  // the mirror.
  ASSERT_TRUE((*b)->setVariable(318, 5.0).ok());
  const std::string found = lockstep.check("set").value_or("agree");
  EXPECT_NE(found.find("(set): variable 318 "), std::string::npos) << found;
  EXPECT_NE(found.find(" on unicorn, 5 on unicorn mirror"), std::string::npos) << found;
}

}  // namespace
