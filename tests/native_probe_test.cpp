// Whether the native engine can run here: the engine's own answer agrees
// with the separate compat32-probe program, asking leaves nothing behind,
// and the programs that cannot use the engine say so at once, in one line.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/host_area.h"
#include "machine/native_engine.h"
#include "program_run.h"

namespace {

const std::string kRefusedByOverride =
    "native engine: 32-bit code is refused by GAUGEBENCH_COMPAT32=refused; use --engine unicorn (the default)";

bool overriddenToRefuse() {
  const char* forced = std::getenv("GAUGEBENCH_COMPAT32");
  return forced && std::string(forced) == "refused";
}

TEST(NativeProbe, EngineAgreesWithTheSeparateProbe) {
  const test::Outcome probe = test::runProgram(COMPAT32_PROBE_PATH, {});
  ASSERT_TRUE(probe.status == 0 || probe.status == 1) << probe.status << " " << probe.err;
  EXPECT_EQ(probe.out.rfind(probe.status == 0 ? "32-bit code: runs\n" : "32-bit code: refused (", 0), 0u) << probe.out;
  const std::optional<std::string> reason = gb::machine::NativeEngine::unavailableReason();
  if (overriddenToRefuse()) {
    EXPECT_EQ(reason, kRefusedByOverride);
    return;
  }
  if (probe.status == 0)
    EXPECT_EQ(reason, std::nullopt) << "the probe says: " << probe.out;
  else
    EXPECT_NE(reason, std::nullopt) << "the probe says: " << probe.out;
}

// What an engine would leave in the process: threads, fault handlers, an
// alternate signal stack, mappings in the host area.
std::string engineTraces() {
  std::ostringstream trace;
  size_t threads = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++threads;
  trace << "threads " << threads << "\n";
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGRTMIN + 5}) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    trace << "signal " << signal << " handler " << reinterpret_cast<void*>(action.sa_sigaction) << "\n";
  }
  stack_t stack{};
  sigaltstack(nullptr, &stack);
  trace << "alternate stack " << stack.ss_sp << " flags " << stack.ss_flags << "\n";
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const uint64_t start = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
    if (start >= gb::machine::HostArea::base && start < gb::machine::HostArea::end) trace << "mapped " << line << "\n";
  }
  return trace.str();
}

// Run in a fresh process (a death test's child): asks once and reports the
// answer, or what the asking left behind.
[[noreturn]] void askAndCompareTraces(bool refuse) {
  if (refuse)
    setenv("GAUGEBENCH_COMPAT32", "refused", 1);
  else
    unsetenv("GAUGEBENCH_COMPAT32");
  const std::string before = engineTraces();
  const std::optional<std::string> reason = gb::machine::NativeEngine::unavailableReason();
  const std::string after = engineTraces();
  if (before != after) {
    std::fprintf(stderr, "left behind:\n%s\ninstead of:\n%s", after.c_str(), before.c_str());
    std::_Exit(1);
  }
  std::fprintf(stderr, "answer: %s\n", reason ? reason->c_str() : "runs");
  std::_Exit(0);
}

TEST(NativeProbe, AskingBuildsNothingAndLeavesNothingBehind) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(askAndCompareTraces(false), testing::ExitedWithCode(0), "answer: ");
  EXPECT_EXIT(askAndCompareTraces(true), testing::ExitedWithCode(0),
              "answer: native engine: 32-bit code is refused by GAUGEBENCH_COMPAT32=refused; use --engine unicorn "
              "\\(the default\\)");
}

// Where the engine cannot run, every program that was asked for it fails at
// start with the reason in one line and exit status 1, and writes nothing else.
TEST(NativeProbe, ProgramsAskedForAnEngineThatCannotRunFailAtOnce) {
  const std::vector<std::string> refuse{"GAUGEBENCH_COMPAT32=refused"};
  const struct {
    const char* program;
    std::vector<std::string> args;
    std::string prefix;
  } cases[] = {
      {GAUGEBENCH_VIEW_PATH, {QUANDEL_GAU_PATH, "--engine", "native", "--port", "0"}, "gaugebench: "},
      {GAUGEBENCH_STATS_PATH, {"--module=" QUANDEL_GAU_PATH, "--engine=native"}, "gaugebench_stats: "},
      {GAUGEBENCH_PATH, {"render", QUANDEL_GAU_PATH, "--engine", "native", "-o", "/nonexistent/x.png"},
       "gaugebench: "},
      // Lockstep's mirror is the native engine.
      {GAUGEBENCH_PATH, {"play", QUANDEL_GAU_PATH, SCENARIOS_DIR "/lever-tour.txt", "--engine", "both"}, "gaugebench: "},
      {GAUGEBENCH_PATH, {"test", QUANDEL_GAU_PATH, SCENARIOS_DIR, "--engine", "both"}, "gaugebench: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const test::Outcome outcome = test::runProgram(c.program, c.args, refuse);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.prefix + kRefusedByOverride + "\n");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(NativeProbe, ViewerSaysOnTheTerminalWhenTheModuleCannotBeLoadedAtStart) {
  const test::TempFolder folder("view-bad-module");
  const std::filesystem::path& dir = folder.path();
  const std::filesystem::path module = dir / "broken.gau";
  std::ofstream(module) << "not a module";
  const test::Outcome outcome =
      test::runProgram(GAUGEBENCH_VIEW_PATH, {module.string(), "--port", "0"}, {}, "waiting for the module to change\n");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.out.find("gaugebench view: " + module.string() + " at http://127.0.0.1:"), std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.err.find("gaugebench view: " + module.string()), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("; waiting for the module to change\n"), std::string::npos) << outcome.err;
}

}  // namespace
