// `play --gdb` driven by Debian's gdb in batch mode: breakpoints by name,
// registers and memory, stepping, a watchpoint through the line
// information, a fault's signal, detach and kill. Skipped, saying so,
// where gdb is not installed.
#include <gtest/gtest.h>

#include <fstream>

#include "cli_runner.h"
#include "gdb_session.h"
#include "machine/instruction_decoder.h"
#include "pe/symbols.h"
#include "support/number_text.h"

namespace {

// Symbol file beside the module, used by gdb to resolve names and by address() to turn them into
// addresses.
const std::string kSymbols = std::string(QUANDEL_GAU_PATH) + ".sym";

// Each test runs the bench under gdb in its own temporary folder; setup skips the test when
// neither gdb path is executable.
class GdbStub : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::gdbProgram().empty()) GTEST_SKIP() << "gdb is not installed (apt-get install gdb)";
  }
  // A script of `text` in the test's folder.
  std::string script(const std::string& text) {
    // Every call writes the same script.txt, replacing the previous text.
    const std::string path = (folder_.path() / "script.txt").string();
    std::ofstream(path) << text;
    return path;
  }
  test::GdbRun run(const std::string& module, const std::string& scriptText, const std::vector<std::string>& commands,
                   const std::string& symbols = kSymbols) {
    // --gdb 0 lets the bench pick the port, which runUnderGdb reads from the bench's stderr before
    // it starts gdb.
    return test::runUnderGdb({"play", module, script(scriptText), "-o", folder_.path().string(), "--gdb", "0"},
                             commands, symbols, folder_.path().string());
  }
  // The address of a routine of quandel.gau at its preferred base.
  static uint32_t address(const std::string& name) {
    auto module = gb::pe::loadPeFile(QUANDEL_GAU_PATH);
    auto symbols = gb::pe::loadSymbolsFor(*module, kSymbols);
    // Symbol offset plus the preferred image base; a name that is not found gives offset 0, so the
    // image base itself.
    return module->imageBase + symbols->find(name).value_or(0);
  }
  test::TempFolder folder_{"gdb-stub"};
};

// Three steps, which is why a passing run prints all 3 steps passed; the breakpoint tests rely on
// this click calling LeverStepUp.
const char* kOneClick = "click 20 120\nexpect event SpeedBrakeSetEvent 4096\nadvance 0.2\n";

TEST_F(GdbStub, BreaksByNameReadsRegistersAndMemoryAndSteps) {
  const test::GdbRun r = run(QUANDEL_GAU_PATH, kOneClick,
                             {"break quandel::LeverStepUp", "continue", "info registers eip", "x/4wx $esp", "stepi",
                              "info registers eip", "detach"});
  const uint32_t stepUp = address("quandel::LeverStepUp");
  EXPECT_NE(r.gdb.out.find("Breakpoint 1, "), std::string::npos) << r.gdb.out << r.gdb.err;
  EXPECT_NE(r.gdb.out.find("at lever/detent_handlers.cpp:18"), std::string::npos) << r.gdb.out;
  // gdb pads the register name to a fixed column, so the expected text includes those spaces
  // before the hex address.
  EXPECT_NE(r.gdb.out.find("eip            " + gb::hex(stepUp)), std::string::npos) << r.gdb.out;
  // The handler's stack: the host's return address, then its two arguments.
  EXPECT_NE(r.gdb.out.find(":\t0x00102000\t"), std::string::npos) << r.gdb.out;
  // stepi moves one instruction, within the handler.
  EXPECT_NE(r.gdb.out.find("eip            " + gb::hex(stepUp + 5)), std::string::npos) << r.gdb.out;
  // After the detach the bench finishes the script on its own and exits with status 0.
  EXPECT_EQ(r.bench.status, 0) << r.bench.err;
  EXPECT_NE(r.bench.out.find("all 3 steps passed"), std::string::npos) << r.bench.out;
}

TEST_F(GdbStub, AWatchpointByNameStopsAfterTheStore) {
  const test::GdbRun r = run(QUANDEL_GAU_PATH, kOneClick,
                             {"watch quandel::LeverDetent", "continue", "print quandel::LeverDetent", "detach"});
  // The watchpoint is set by name, so the symbol file must give gdb the variable's address.
  EXPECT_NE(r.gdb.out.find("Hardware watchpoint 1: quandel::LeverDetent"), std::string::npos) << r.gdb.out << r.gdb.err;
  // gdb reads the new value from memory at the stop: the store has landed.
  EXPECT_NE(r.gdb.out.find("Old value = 0\nNew value = 1"), std::string::npos) << r.gdb.out;
  EXPECT_NE(r.gdb.out.find("$1 = 1"), std::string::npos) << r.gdb.out;
  EXPECT_EQ(r.bench.status, 0) << r.bench.err;
}

TEST_F(GdbStub, AFaultStopsWithItsSignalAtTheFaultingInstruction) {
  const std::string module = std::string(MISBEHAVING_FIXTURE_DIR) + "/unmapped_read.gau";
  // The script only advances; the first continue stops at the fault, the second lets the run end,
  // and gdb then reports the bench's exit code 1.
  const test::GdbRun r = run(module, "advance 0.1\n", {"continue", "info registers eip", "continue"}, module + ".sym");
  EXPECT_NE(r.gdb.out.find("received signal SIGSEGV"), std::string::npos) << r.gdb.out << r.gdb.err;
  // mov eax, [ecx] at GaugeInstall+5, as the bench's own report says.
  EXPECT_NE(r.gdb.out.find("<_GaugeInstall@4+5>"), std::string::npos) << r.gdb.out;
  EXPECT_NE(r.gdb.out.find("exited with code 01"), std::string::npos) << r.gdb.out;
  EXPECT_EQ(r.bench.status, 1);
  // The bench's own report names the same offset, +0x5, that gdb shows.
  EXPECT_NE(r.bench.err.find("GaugeInstall: read of unmapped memory at 0x12345678 at GaugeInstall+0x5 [bad_install.cpp:"),
            std::string::npos)
      << r.bench.err;
}

TEST_F(GdbStub, DetachLeavesTheRunsResultAsWithoutGdb) {
  const std::string path = script(kOneClick);
  // The same script run without gdb gives the reference status and stdout; a breakpoint, a stepi
  // and a detach must change neither.
  const test::Outcome alone = test::gaugebench({"play", QUANDEL_GAU_PATH, path, "-o", folder_.path().string()});
  const test::GdbRun r = run(QUANDEL_GAU_PATH, kOneClick, {"break quandel::LeverStepUp", "continue", "stepi", "detach"});
  EXPECT_EQ(r.bench.status, alone.status);
  EXPECT_EQ(r.bench.out, alone.out);
}

TEST_F(GdbStub, KillEndsTheRun) {
  const test::GdbRun r = run(QUANDEL_GAU_PATH, kOneClick, {"break quandel::LeverStepUp", "continue", "kill"});
  // Killing from gdb fails the run with status 1, and the message names the symbol where it was
  // halted.
  EXPECT_EQ(r.bench.status, 1);
  EXPECT_NE(r.bench.err.find("halted by the debugger at quandel::LeverStepUp"), std::string::npos) << r.bench.err;
}

TEST_F(GdbStub, SteppingOverAServiceCallLandsAfterItReturns) {
  // The handler's call into the host's key-event service.
  auto module = gb::pe::loadPeFile(QUANDEL_GAU_PATH);
  const uint32_t stepUp = address("quandel::LeverStepUp");
  uint32_t call = 0, size = 0;
  // Decodes forward from the handler's start, over at most 64 bytes, to the first call; each step
  // reads 16 bytes at the address's RVA and advances by the decoded size.
  for (uint32_t at = stepUp; call == 0 && at < stepUp + 64;) {
    auto bytes = module->bytesAtRva(at - module->imageBase, 16, "code");
    ASSERT_TRUE(bytes);
    auto insn = gb::machine::decodeInstruction(*bytes, at);
    ASSERT_TRUE(insn);
    if (insn->mnemonic == "call") call = at, size = insn->size;
    at += insn->size;
  }
  ASSERT_NE(call, 0u);
  const test::GdbRun r = run(QUANDEL_GAU_PATH, kOneClick,
                             {"break *" + gb::hex(call), "continue", "stepi", "info registers eip", "detach"});
  EXPECT_NE(r.gdb.out.find("eip            " + gb::hex(call + size)), std::string::npos) << r.gdb.out << r.gdb.err;
  // The service ran: the click's key event was sent.
  EXPECT_EQ(r.bench.status, 0) << r.bench.err;
  // The key event line shows that the service call was carried out during that stepi.
  EXPECT_NE(r.bench.out.find("key event SpeedBrakeSetEvent 4096"), std::string::npos) << r.bench.out;
}

TEST_F(GdbStub, TheTimeoutWaitsWhileGdbHoldsAStop) {
  // gdb holds the handler for 4 s; the scenario's 2 s limit counts only the run.
  const test::GdbRun r = test::runUnderGdb(
      {"test", QUANDEL_GAU_PATH, script(kOneClick), "-o", folder_.path().string(), "--timeout", "2", "--gdb", "0"},
      {"break quandel::LeverStepUp", "continue", "shell sleep 4", "detach"}, kSymbols, folder_.path().string());
  // The breakpoint must really have been hit, or gdb's sleep would not have held the run at all.
  EXPECT_NE(r.gdb.out.find("Breakpoint 1, "), std::string::npos) << r.gdb.out << r.gdb.err;
  EXPECT_EQ(r.bench.status, 0) << r.bench.out << r.bench.err;
  EXPECT_NE(r.bench.out.find("1 passed, 0 failed"), std::string::npos) << r.bench.out;
}

TEST_F(GdbStub, TheViewerWaitsForGdbAndRunsOnAfterADetach) {
  // The viewer serves until stopped, so serves is true and runUnderGdb sends it SIGTERM after gdb
  // exits; delete removes the breakpoint before the detach so the viewer runs on without stopping
  // again.
  const test::GdbRun r = test::runUnderGdb({QUANDEL_GAU_PATH, "--port", "0", "--gdb", "0"},
                                           {"break quandel::GaugeUpdate", "continue", "info registers eip", "delete",
                                            "detach"},
                                           kSymbols, folder_.path().string(), GAUGEBENCH_VIEW_PATH, true);
  EXPECT_NE(r.gdb.out.find("eip            " + gb::hex(address("quandel::GaugeUpdate"))), std::string::npos)
      << r.gdb.out << r.gdb.err << r.bench.err;
  EXPECT_NE(r.gdb.out.find("detached"), std::string::npos) << r.gdb.out;
  // The viewer's banner on stdout shows it started and kept running.
  EXPECT_NE(r.bench.out.find("gaugebench view: "), std::string::npos) << r.bench.out << r.bench.err;
}

// Each refused combination exits with status 2, and its stderr contains the given text; where a
// message goes on, only its start is matched.
TEST(GdbStubUsage, IsRefusedWhereItCannotServe) {
  const std::string tour = std::string(SCENARIOS_DIR) + "/lever-tour.txt";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"play", QUANDEL_GAU_PATH, tour, "--gdb", "0", "--engine", "native"}, "--gdb needs the emulator (--engine unicorn)"},
      {{"play", QUANDEL_GAU_PATH, tour, "--gdb", "70000"}, "--gdb: '70000' is not [HOST:]PORT"},
      {{"play", QUANDEL_GAU_PATH, tour, "--gdb", ":1234"}, "--gdb: no host before ':'"},
      {{"test", QUANDEL_GAU_PATH, SCENARIOS_DIR, "--gdb", "0"}, "--gdb follows one scenario; "},
      {{"test", QUANDEL_GAU_PATH, tour, "--gdb", "0", "--watch"}, "--gdb follows one run; --watch makes many"},
      {{"test", QUANDEL_GAU_PATH, tour, "--coverage", "c.info", "--watch"},
       "--coverage counts one run; --watch makes many"},
  };
  for (const Case& c : cases) {
    const test::Outcome o = test::gaugebench(c.args);
    EXPECT_EQ(o.status, 2) << test::commandLine(c.args) << "\n" << o.err;
    EXPECT_NE(o.err.find(c.error), std::string::npos) << test::commandLine(c.args) << "\n" << o.err;
  }
}

}  // namespace
