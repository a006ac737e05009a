// The one reader of files the bench did not write: a regular file within its
// bound is read whole; anything else is refused unread, in one line that
// starts with the path, by every reader that takes its files through it
// (modules and symbol images, golden pictures, scenario scripts).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "cli/script_play.h"
#include "folder_test.h"
#include "pe/pe_file.h"
#include "render/png_reader.h"
#include "support/bounded_file.h"

namespace {

class BoundedFile : public test::FolderTest {
 protected:
  BoundedFile() : FolderTest("bounded-file-test") {}
};

TEST_F(BoundedFile, ReadsARegularFileWithinItsBoundAndRefusesAnythingElse) {
  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string atBound = write("sixteen", std::string(16, 'a'));
  const std::string link = path("link");
  std::filesystem::create_symlink(atBound, link);
  const struct Case {
    std::string path;
    std::string error;  // empty: read whole
  } cases[] = {
      {atBound, ""},
      {link, ""},
      {write("empty", ""), ""},
      {write("seventeen", std::string(17, 'a')), "the file is 17 bytes; a thing is at most 16 bytes"},
      {path("missing"), "cannot open: No such file or directory"},
      {dir.string(), "is a folder, not a thing"},
      {fifo, "is not a regular file (a device, pipe or socket), not a thing"},
      {"/dev/zero", "is not a regular file (a device, pipe or socket), not a thing"},
      // Its length is 0 until it is read: the bound holds while reading too.
      {"/proc/self/status", "the file grew past 16 bytes while it was read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    gb::Result<std::vector<uint8_t>> read = gb::readBoundedFile(c.path, {16, "a thing"});
    if (c.error.empty()) {
      ASSERT_TRUE(read) << read.error().message;
      EXPECT_EQ(std::string(read->begin(), read->end()), test::readFile(c.path));
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message, c.path + ": " + c.error);
    }
  }
}

// Each reader names what it reads, and refuses alike what is no file of its
// kind: a pipe would block it, a folder or a device is none.
TEST_F(BoundedFile, EveryReaderRefusesAlikeWhatIsNoFileOfItsKind) {
  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct Reader {
    const char* kind;
    std::function<std::string(const std::string&)> error;  // what reading `path` says
  } readers[] = {
      {"a gauge module", [](const std::string& p) { return gb::pe::loadPeFile(p).error().message; }},
      {"a PNG file", [](const std::string& p) { return gb::render::readPng(p).error().message; }},
      {"a scenario script", [](const std::string& p) { return gb::cli::readScriptFile(p).error().message; }},
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.kind);
    EXPECT_EQ(reader.error(fifo), fifo + ": is not a regular file (a device, pipe or socket), not " + reader.kind);
    EXPECT_EQ(reader.error("/dev/null"),
              std::string("/dev/null: is not a regular file (a device, pipe or socket), not ") + reader.kind);
    EXPECT_EQ(reader.error(dir.string()), dir.string() + ": is a folder, not " + reader.kind);
    EXPECT_EQ(reader.error(path("missing")), path("missing") + ": cannot open: No such file or directory");
  }
}

}  // namespace
