// What the programs say about themselves and where they look for what ships
// with them: --version agrees with the module's own version block, and the
// shipped module is found from the program's folder in an installed tree and
// in the build folder, with an error naming both places when it is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli_runner.h"
#include "program_run.h"
#include "folder_test.h"
#include "module_resources.h"
#include "scenario/scenario.h"
#include "resources/version_block.h"
#include "support/program_location.h"
#include "support/version.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramVersion, GaugebenchPrintsItsNameAndTheModulesVersion) {
  auto bytes = module_resources::resourceBytes(gb::pe::kResourceTypeVersion, 1);
  ASSERT_TRUE(bytes.ok()) << bytes.error().message;
  auto block = gb::res::decodeVersionBlock(*bytes, "version block 1");
  ASSERT_TRUE(block.ok()) << block.error().message;
  const std::string version(gb::kProjectVersion);
  for (const char* key : {"FileVersion", "ProductVersion"}) {
    const std::string* value = block->findString(key);
    ASSERT_NE(value, nullptr) << key;
    EXPECT_EQ(*value, version) << key;
  }
  const gb::res::FixedFileInfo& fixed = block->fixed;
  EXPECT_EQ(gb::res::formatVersion(fixed.fileVersionMS, fixed.fileVersionLS), version + ".0");
  EXPECT_EQ(gb::res::formatVersion(fixed.productVersionMS, fixed.productVersionLS), version + ".0");

  test::Outcome run = test::gaugebench({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "gaugebench " + version + "\n");
  EXPECT_EQ(run.err, "");
}

// The man page is made from --help-all: every command must stand there as a
// heading of its own with its arguments and options, and the closing notes
// must carry the scenario format.
TEST(ProgramHelp, HelpAllShowsEveryCommandWithItsOptionsAndTheScenarioFormat) {
  test::Outcome run = test::gaugebench({"--help-all"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& help = run.out;
  const std::pair<const char*, const char*> commands[] = {
      {"\ngaugebench inspect [OPTIONS] FILE:\n", "--bitmaps DIR"},
      {"\ngaugebench render [OPTIONS] FILE -o OUT.png:\n", "--frames N"},
      {"\ngaugebench play [OPTIONS] FILE SCRIPT:\n", "--instant"},
      {"\ngaugebench test [OPTIONS] FILE SCRIPT_OR_DIR...:\n", "--junit FILE"},
      {"\ngaugebench view [OPTIONS] FILE:\n", "--port N"},
  };
  size_t previous = 0;
  for (const auto& [heading, option] : commands) {
    const size_t at = help.find(heading);
    ASSERT_NE(at, std::string::npos) << heading << "\n" << help;
    EXPECT_GT(at, previous) << heading;
    const size_t next = help.find("\n\n", help.find("\n\n", at + 1) + 2);  // past the description
    EXPECT_NE(help.substr(at, next - at).find(option), std::string::npos) << heading;
    previous = at;
  }
  const size_t firstHelpAll = help.find("\n  --help-all ");
  ASSERT_NE(firstHelpAll, std::string::npos);
  EXPECT_EQ(help.find("\n  --help-all ", firstHelpAll + 1), std::string::npos) << "repeated under every command";
  // Every step of the parser's table with its help line, which may wrap under itself.
  for (const gb::scenario::StepForm& step : gb::scenario::scenarioSteps()) {
    const size_t at = help.find("\n  " + std::string(step.grammar) + " ");
    ASSERT_NE(at, std::string::npos) << step.grammar;
    size_t end = help.find('\n', at + 1);
    while (help.compare(end, 4, "\n   ") == 0) end = help.find('\n', end + 1);
    std::string entry;
    for (char c : help.substr(at, end - at))
      if (c != '\n' && !(c == ' ' && !entry.empty() && entry.back() == ' ')) entry += c;
    EXPECT_NE(entry.find(step.help), std::string::npos) << step.grammar << ": " << entry;
  }
}

// The help is read at a terminal and made into man pages by help2man: no line
// is wider than a terminal, no option shows the parser's types or markers,
// each program's usage is whole (help2man takes only the usage's own lines as
// the synopsis), and the table of host variables keeps a row a line.
TEST(ProgramHelp, HelpFitsATerminalAndHelp2man) {
  struct Case {
    const char* what;
    test::Outcome run;
  };
  const Case cases[] = {
      {"gaugebench --help-all", test::gaugebench({"--help-all"})},
      {"gaugebench --help", test::gaugebench({"--help"})},
      {"gaugebench render --help", test::gaugebench({"render", "--help"})},
      {"gaugebench test --help", test::gaugebench({"test", "--help"})},
      {"gaugebench_stats --help", test::runProgram(GAUGEBENCH_STATS_PATH, {"--help"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    std::istringstream lines(c.run.out);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_EQ(line.find_first_of("\t\x1f"), std::string::npos) << line;
      if (!line.empty()) EXPECT_NE(line.back(), ' ') << line;
      for (const char* internal : {"REQUIRED", "TEXT", ":INT", ":FLOAT", "=1 ", " in [", "SUBCOMMAND"})
        EXPECT_EQ(line.find(internal), std::string::npos) << internal << " in: " << line;
    }
    const size_t usage = c.run.out.find("Usage: ");
    ASSERT_NE(usage, std::string::npos);
    // After the usage line come only "  or:" lines, then a blank line.
    size_t end = c.run.out.find('\n', usage);
    while (c.run.out.compare(end, 8, "\n  or:  ") == 0) end = c.run.out.find('\n', end + 1);
    EXPECT_EQ(c.run.out.compare(end, 2, "\n\n"), 0) << c.run.out.substr(usage, end - usage + 40);
  }
  const std::string& all = cases[0].run.out;
  const size_t usage = all.find("Usage: ");
  const std::string synopsis = all.substr(usage, all.find("\n\n", usage) - usage);
  for (const char* command : {"inspect", "render", "play", "test", "view"})
    EXPECT_NE(synopsis.find(std::string("gaugebench ") + command + " [OPTIONS] FILE"), std::string::npos)
        << command << " in the synopsis:\n" << synopsis;
  EXPECT_NE(all.find("\n\n  318  StripOffset: the strip and pointer"), std::string::npos)
      << "the table stands apart from the paragraph";
  EXPECT_NE(all.find("\n  324  ArmFlag: the speed brake's arm flag"), std::string::npos);
  EXPECT_NE(all.find("\n  326  LeverPosition: the lever position, 0 to 16382 (the model's range)\n\n"), std::string::npos);
  EXPECT_NE(all.find("--scale N                     Enlarge each pixel N times, without smoothing\n"
                     "                                (1 to 16; default: 1)\n"),
            std::string::npos)
      << "the range and default in words, the range not parted";
}

// A tree of its own with the program's folder, bin/, in it.
class ShippedModule : public test::FolderTest {
 protected:
  ShippedModule() : FolderTest("shipped-module-test") {}
  void SetUp() override {
    FolderTest::SetUp();
    fs::create_directories(dir / "bin");
  }
  void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "MZ";
  }
};

TEST_F(ShippedModule, FoundInTheInstalledTreeOrBesideTheProgram) {
  const fs::path installed = dir / "share" / "quandel" / "quandel.gau";
  const fs::path beside = dir / "bin" / "quandel.gau";
  struct Case {
    const char* what;
    bool hasInstalled, hasBeside;
    fs::path expected;
  };
  const Case cases[] = {
      {"installed tree", true, false, installed},
      {"build folder", false, true, beside},
      {"both: the installed tree wins", true, true, installed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "share");
    fs::remove(beside);
    if (c.hasInstalled) touch(installed);
    if (c.hasBeside) touch(beside);
    auto found = gb::shippedModuleFor(dir / "bin");
    ASSERT_TRUE(found.ok()) << found.error().message;
    EXPECT_EQ(*found, c.expected);
  }
}

TEST_F(ShippedModule, MissingOrNotAFileNamesBothPlaces) {
  // A folder where the module should be is no module.
  fs::create_directories(dir / "share" / "quandel" / "quandel.gau");
  auto found = gb::shippedModuleFor(dir / "bin");
  ASSERT_FALSE(found.ok());
  const std::string& message = found.error().message;
  EXPECT_NE(message.find((dir / "share" / "quandel" / "quandel.gau").string()), std::string::npos) << message;
  EXPECT_NE(message.find((dir / "bin" / "quandel.gau").string()), std::string::npos) << message;
}

TEST(ProgramLocation, SiblingIsInTheRunningProgramsFolder) {
  auto folder = gb::programFolder();
  ASSERT_TRUE(folder.ok()) << folder.error().message;
  // The test binary lives in build/tests/.
  EXPECT_TRUE(fs::exists(*folder / "gaugebench_tests")) << folder->string();
  auto sibling = gb::siblingProgram("gaugebench-view");
  ASSERT_TRUE(sibling.ok());
  EXPECT_EQ(*sibling, *folder / "gaugebench-view");
}

}  // namespace
