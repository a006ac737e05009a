// What the programs say about themselves and where they look for what ships
// with them: --version agrees with the module's own version block, and the
// shipped module is found from the program's folder in an installed tree and
// in the build folder, with an error naming both places when it is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli_runner.h"
#include "folder_test.h"
#include "module_resources.h"
#include "panel/scenario.h"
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
      {"\ngaugebench render [OPTIONS] FILE:\n", "--frames N"},
      {"\ngaugebench play [OPTIONS] FILE SCRIPT:\n", "--instant"},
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
  const size_t firstHelpAll = help.find("--help-all");
  EXPECT_EQ(help.find("--help-all", firstHelpAll + 1), std::string::npos) << "repeated under every command";
  // Every step of the parser's table, with its help line, and in the SCRIPT line.
  for (const gb::panel::StepForm& step : gb::panel::scenarioSteps()) {
    const size_t at = help.find("\n  " + std::string(step.grammar) + " ");
    ASSERT_NE(at, std::string::npos) << step.grammar;
    const size_t end = help.find('\n', at + 1);
    EXPECT_NE(help.substr(at, end - at).find(step.help), std::string::npos) << step.grammar;
    EXPECT_NE(help.find(" " + std::string(step.grammar) + " |"), std::string::npos) << step.grammar;
  }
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
