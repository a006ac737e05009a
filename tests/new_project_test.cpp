// `gaugebench new`: which names it takes, which folders it refuses (leaving
// them as they were), and what it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/new_project.h"
#include "cli_runner.h"

namespace {

namespace fs = std::filesystem;
using gb::support::EmbeddedFile;

// Reads the whole file in binary mode, so the picture's NUL and 0xff bytes compare exactly. A file
// that cannot be opened gives an empty string, which differs from every expected content here.
std::string projectFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A template of three files: text with the placeholder twice, one in a
// subfolder, and a picture whose bytes hold the placeholder too.
constexpr std::string_view kPictureBytes{"\x89PNG@NAME@\0\xff", 12};
// Each entry is a path, a media type and the bytes. The picture's length of 12 is given explicitly
// because the bytes hold a NUL, where a plain literal would end. The later test expects its @NAME@
// to be left as it is, while both text files have theirs replaced.
constexpr EmbeddedFile kTemplate[] = {
    {"CMakeLists.txt", "text/plain", "project(@NAME@)\n# @NAME@@NAME@\n"},
    {"scenarios/tour.txt", "text/plain", "# @NAME@ tour\n"},
    {"pictures/face.png", "image/png", kPictureBytes},
};

// The length bound is tested on both sides: 64 characters are taken and 65 are refused. Every
// refusal must carry ErrorKind::Usage.
TEST(NewProject, NamesThatAreIdentifiersAndNotKeywordsAreTaken) {
  struct Case {
    std::string name;
    std::string error;  // empty: taken
  } cases[] = {
      {"flaps", ""},
      {"Flaps_2", ""},
      {"_trim", ""},
      {std::string(64, 'a'), ""},
      {"", "the gauge's name is empty"},
      {std::string(65, 'a'), "the gauge's name is longer than 64 characters"},
      {"2flaps", "'2flaps' is not an identifier (letters, digits and '_', not starting with a digit): it names the "
                 "gauge's namespace, CMake project and module"},
      {"my-gauge", "'my-gauge' is not an identifier (letters, digits and '_', not starting with a digit): it names "
                   "the gauge's namespace, CMake project and module"},
      {"../x", "'../x' is not an identifier (letters, digits and '_', not starting with a digit): it names the "
               "gauge's namespace, CMake project and module"},
      {"new", "'new' is a C++ keyword and cannot name the gauge's namespace"},
      {"constinit", "'constinit' is a C++ keyword and cannot name the gauge's namespace"},
      {"__flaps", "'__flaps' is reserved to the compiler (it starts with '__' or '_' and a capital)"},
      {"_Flaps", "'_Flaps' is reserved to the compiler (it starts with '__' or '_' and a capital)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A name is checked on its own, before any folder is touched.
    gb::Status status = gb::cli::checkGaugeName(c.name);
    if (c.error.empty()) {
      EXPECT_TRUE(status.ok()) << status.error().message;
    } else {
      // ASSERT rather than EXPECT, so that a name wrongly taken ends the test before error() is
      // read from an ok status.
      ASSERT_FALSE(status.ok());
      EXPECT_EQ(status.error().message, c.error);
      EXPECT_EQ(status.error().kind, gb::ErrorKind::Usage);
    }
  }
}

// Two kinds of target folder are accepted: one that does not exist yet, and one that exists but is
// empty.
TEST(NewProject, WritesTheTemplateWithTheNameAndPicturesAsTheyAre) {
  test::TempFolder temp("new-project-writes");
  for (const fs::path& folder : {temp.path() / "flaps", temp.path() / "empty"}) {
    SCOPED_TRACE(folder);
    if (folder.filename() == "empty") fs::create_directory(folder);
    ASSERT_TRUE(gb::cli::writeProject("flaps", folder.string(), kTemplate).ok());
    // The first file holds three placeholders, two of them adjacent. "@NAME@@NAME@" becoming
    // "flapsflaps" shows that each one is replaced, not just the first.
    EXPECT_EQ(projectFileBytes(folder / "CMakeLists.txt"), "project(flaps)\n# flapsflaps\n");
    EXPECT_EQ(projectFileBytes(folder / "scenarios/tour.txt"), "# flaps tour\n");
    EXPECT_EQ(projectFileBytes(folder / "pictures/face.png"), kPictureBytes);
    // The project folder must be readable by others, whatever mode its temporary folder was made
    // with.
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::others_read, fs::perms::others_read);
  }
  // Nothing else is left beside them: the temporary folder was renamed.
  std::size_t entries = std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator());
  // Only the two project folders may remain. A temporary folder left unrenamed would make a third
  // entry.
  EXPECT_EQ(entries, 2u);
}

TEST(NewProject, RefusesAFolderInUseAndLeavesItAsItWas) {
  test::TempFolder temp("new-project-refuses");
  // The two refusals that touch existing entries: a folder holding a file, and a path that is a
  // regular file.
  const fs::path full = temp.path() / "full", file = temp.path() / "file";
  fs::create_directory(full);
  std::ofstream(full / "mine.txt") << "keep me";
  std::ofstream(file) << "a file";
  struct Case {
    fs::path folder;
    std::string error;
  } cases[] = {
      {full, full.string() + ": the folder is not empty; give a new or empty one"},
      {file, file.string() + ": exists and is not a folder"},
      {temp.path() / "missing" / "flaps",
       (temp.path() / "missing").string() + ": no such folder (the project's folder is made in an existing one)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    gb::Status status = gb::cli::writeProject("flaps", c.folder.string(), kTemplate);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error().message, c.error);
  }
  // Each refused write leaves the existing contents byte for byte as they were.
  EXPECT_EQ(projectFileBytes(full / "mine.txt"), "keep me");
  EXPECT_EQ(projectFileBytes(file), "a file");
  std::size_t entries = std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator());
  // The case whose parent is missing must not create "missing" either. Only "full" and "file" may
  // be in the temporary folder.
  EXPECT_EQ(entries, 2u) << "a refused project left something behind";
}

// On the command line a usage error exits with status 2. The message gets the program's prefix and
// a hint pointing at the subcommand's help.
TEST(NewProject, CommandLineRefusesBadNamesAsUsageErrors) {
  test::Outcome outcome = test::gaugebench({"new", "my-gauge"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "gaugebench: 'my-gauge' is not an identifier (letters, digits and '_', not starting with a digit): it "
            "names the gauge's namespace, CMake project and module\nRun 'gaugebench new --help' for usage.\n");
}

}  // namespace
