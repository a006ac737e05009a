// Where the bench writes and what it refuses to write: special files
// (FIFOs, descriptors, standard output) written into rather than replaced,
// golden folders that no spelling of -o can turn into the output folder,
// script names that would lead outside their folders, empty and unusable
// output paths refused before anything runs, and a file mode set without
// touching the process's umask.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli_runner.h"
#include "folder_test.h"
#include "render/png_reader.h"
#include "support/output_file.h"

namespace {

namespace fs = std::filesystem;
using test::gaugebench;
using test::Outcome;
using test::contains;
using test::readFile;

class OutputSafety : public test::FolderTest {
 protected:
  OutputSafety() : FolderTest("output-safety-test") {}
  // `name` spelt relative to the working folder, with a leading "./".
  std::string relative(const std::string& name) const { return "./" + fs::relative(dir / name).string(); }
};

// A FIFO with a reader already open on it (so a writer's open does not
// block), and a spare writer that keeps reads from ending early. What the
// command wrote is taken once it has finished.
class Fifo {
 public:
  explicit Fifo(const std::string& path) : path_(path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    reader_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    spare_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  }
  ~Fifo() {
    if (spare_ >= 0) ::close(spare_);
    ::close(reader_);
  }
  std::string take() {
    ::close(spare_);
    spare_ = -1;
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader_, buffer, sizeof buffer)) > 0;) bytes.append(buffer, size_t(n));
    return bytes;
  }
  bool stillAFifo() const {
    struct stat s {};
    return ::lstat(path_.c_str(), &s) == 0 && S_ISFIFO(s.st_mode);
  }

 private:
  std::string path_;
  int reader_ = -1, spare_ = -1;
};

constexpr const char* kPngSignature = "\x89PNG\r\n\x1a\n";

TEST_F(OutputSafety, FifosAreWrittenIntoNotReplaced) {
  const std::string gau = QUANDEL_GAU_PATH;
  const std::string script = write("s.txt", "advance 2 frames\nframe x\n");
  struct Case {
    std::string what;
    std::string fifo;
    std::vector<std::string> args;
    std::string start;  // what the bytes written start with
  };
  const std::vector<Case> cases = {
      {"render -o", path("render.fifo"), {"render", gau, "-o", path("render.fifo")}, kPngSignature},
      {"play --animation", path("anim.fifo"),
       {"play", gau, script, "-o", path("frames"), "--animation", path("anim.fifo")}, "RIFF"},
      {"test --junit", path("junit.fifo"), {"test", gau, script, "-o", path("frames"), "--junit", path("junit.fifo")},
       "<?xml"},
      {"a frame", path("fifo-frames/x.png"), {"play", gau, script, "-o", path("fifo-frames")}, kPngSignature},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(fs::path(c.fifo).parent_path());
    Fifo fifo(c.fifo);
    Outcome run = gaugebench(c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fifo.take().rfind(c.start, 0), 0u);
    EXPECT_TRUE(fifo.stillAFifo());
  }
}

// The real program with its standard output on a pipe.
std::string programOutput(const std::string& args) {
  const std::string command = std::string(GAUGEBENCH_PATH) + " " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << args;
  return bytes;
}

TEST_F(OutputSafety, StandardOutputTakesTheOneFileWritten) {
  const std::string gau = QUANDEL_GAU_PATH;
  const std::string script = write("s.txt", "advance 2 frames\n");
  struct Case {
    std::string args;
    std::string start;
  };
  const std::vector<Case> cases = {
      {"render " + gau + " -o -", kPngSignature},
      // A descriptor by name: written into, never renamed over.
      {"render " + gau + " -o /proc/self/fd/1", kPngSignature},
      // The event log and the progress lines step aside to the error stream.
      {"play " + gau + " " + script + " --animation -", "RIFF"},
      {"test " + gau + " " + script + " -o " + path("out") + " --junit -", "<?xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string bytes = programOutput(c.args);
    EXPECT_EQ(bytes.rfind(c.start, 0), 0u) << bytes.substr(0, 80);
    if (c.start == kPngSignature) EXPECT_TRUE(gb::render::decodePng(bytes, "stdout").ok());
  }
}

// Frames written into the golden folder would be goldens no one reviewed:
// refused before anything runs, however the two folders are spelt.
TEST_F(OutputSafety, TheOutputFolderIsNeverTheGoldenFolder) {
  const std::string gau = QUANDEL_GAU_PATH;
  const std::string approving = write("s.txt", "frame stowed\nexpect frame stowed\n");
  const std::string framing = write("w.txt", "frame rest\n");
  write("g/rest.png", "reviewed");
  struct Case {
    std::string what;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"./newg", {"play", gau, approving, "--golden", path("newg"), "-o", relative("newg")}},
      {"absolute, trailing slash", {"play", gau, approving, "--golden", relative("newg"), "-o", path("newg") + "/"}},
      {"through ..", {"play", gau, approving, "--golden", path("newg"), "-o", path("x/../newg")}},
      {"the default golden folder", {"play", gau, approving, "-o", relative("s")}},
      {"a frame over a reviewed golden", {"play", gau, framing, "-o", path("g"), "--golden", relative("g")}},
      {"several scenarios", {"test", gau, approving, framing, "--golden", path("gold"), "-o", relative("gold")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome run = gaugebench(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "the output folder is the golden folder")) << run.err;
    EXPECT_FALSE(contains(run.out, "ok ")) << run.out;
  }
  EXPECT_FALSE(fs::exists(dir / "newg"));
  EXPECT_FALSE(fs::exists(dir / "s"));
  EXPECT_FALSE(fs::exists(dir / "gold"));
  EXPECT_EQ(readFile(dir / "g/rest.png"), "reviewed");
}

// A script's name without its extension names its folders; "." and ".."
// would name folders above.
TEST_F(OutputSafety, ScriptNamesThatLeaveTheirFolderAreRefused) {
  const std::string gau = QUANDEL_GAU_PATH;
  fs::create_directories(dir / "scen");
  const std::string dots = write("scen/...txt", "expect frame esc\n");
  const std::string dot = write("scen/..txt", "frame esc\n");
  const std::vector<std::vector<std::string>> cases = {
      {"play", gau, dots, "--update-golden", "-o", path("out")},
      {"play", gau, dot, "-o", path("out")},
      {"test", gau, path("scen"), "--golden", path("gold/g"), "--update-golden", "-o", path("out")},
      {"test", gau, dots, "--update-golden", "-o", path("out")},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[2]);
    Outcome run = gaugebench(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "would name no folder of its own")) << run.err;
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
    EXPECT_NE(entry.path().extension(), ".png") << entry.path();
}

// An empty path would write nothing, or read the default, silently: a usage
// error, whether it names an output or the symbol file.
TEST_F(OutputSafety, EmptyPathsAreUsageErrors) {
  const std::string gau = QUANDEL_GAU_PATH;
  const std::string script = write("s.txt", "advance 1\n");
  const std::string nothingToWrite = "an empty path names nothing to write";
  const std::string noFile = "an empty path names no file";
  const struct Case {
    std::vector<std::string> args;
    std::string option, message;
  } cases[] = {
      {{"render", gau, "-o", ""}, "--output", nothingToWrite},
      {{"test", gau, script, "--junit", ""}, "--junit", nothingToWrite},
      {{"play", gau, script, "--animation", ""}, "--animation", nothingToWrite},
      {{"play", gau, script, "-o", ""}, "--output", nothingToWrite},
      {{"play", gau, script, "--golden", ""}, "--golden", nothingToWrite},
      {{"inspect", gau, "--bitmaps", ""}, "--bitmaps", nothingToWrite},
      {{"inspect", gau, "--symbols", ""}, "--symbols", noFile},
      {{"render", gau, "-o", path("out.png"), "--symbols", ""}, "--symbols", noFile},
      {{"play", gau, script, "--symbols", ""}, "--symbols", noFile},
      {{"test", gau, script, "--symbols", ""}, "--symbols", noFile},
      {{"view", gau, "--symbols", ""}, "--symbols", noFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::commandLine(c.args));
    Outcome run = gaugebench(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "gaugebench: " + c.option + ": " + c.message + "\nRun 'gaugebench " + c.args[0] +
                           " --help' for usage.\n");
    EXPECT_EQ(run.out, "");
  }
}

// An output that cannot be written is found before the first scenario runs,
// not after the whole suite, when the report would be lost.
TEST_F(OutputSafety, OutputPathsAreCheckedBeforeRunning) {
  const std::string gau = QUANDEL_GAU_PATH;
  const std::string script = write("s.txt", "advance 1\n");
  write("file", "");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{"test", gau, script, "--junit", dir.string()}, "--junit: " + dir.string() + ": is a folder, not a file"},
      {{"test", gau, script, "--junit", path("file/r.xml")},
       "--junit: " + path("file/r.xml") + ": " + path("file") + " is not a folder"},
      {{"play", gau, script, "--animation", path("file/deeper/a.webp")},
       path("file/deeper/a.webp") + ": " + path("file") + " is not a folder"},
      {{"play", gau, write("f.txt", "frame x\n"), "-o", path("file")}, path("file") + ": is not a folder"},
      {{"inspect", gau, "--bitmaps", path("file")}, "--bitmaps: " + path("file") + ": is not a folder"},
      {{"test", gau, script, "-o", "-"}, "-o: -: standard output takes one file, not a folder of them"},
      // Several scenarios would each write into a folder named "-".
      {{"test", gau, script, write("t.txt", "frame x\n"), "-o", "-"},
       "-o: -: standard output takes one file, not a folder of them"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Outcome run = gaugebench(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "gaugebench: " + c.error + "\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists("-")) << "no folder named -";
}

// A file output's missing folders are made, as the folder outputs' are.
TEST_F(OutputSafety, MissingFoldersOfEveryOutputAreMade) {
  const std::string gau = QUANDEL_GAU_PATH;
  const std::string script = write("s.txt", "frame x\nadvance 1 frames\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"render", gau, "-o", path("r/a/f.png")}, "r/a/f.png"},
      {{"play", gau, script, "-o", path("p/frames"), "--animation", path("p/a/s.webp")}, "p/a/s.webp"},
      {{"test", gau, script, "-o", path("t/frames"), "--junit", path("t/j/out.xml")}, "t/j/out.xml"},
  };
  for (const auto& [args, file] : cases) {
    SCOPED_TRACE(file);
    Outcome run = gaugebench(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(path(file)));
  }
  EXPECT_TRUE(fs::is_regular_file(path("p/frames/x.png")));
}

// Only a descriptor's own name (/proc/PID/fd/N, /dev/fd/N) is written
// into; any other path under /proc leads through a link to an ordinary
// file, written to a temporary file and renamed into place.
TEST(OutputFile, OnlyDescriptorNamesAreWrittenInto) {
  const test::TempFolder folder("output-file-proc-test");
  const fs::path& dir = folder.path();
  std::ofstream(dir / "open.txt") << "before";
  std::ofstream(dir / "old.txt") << "before";
  const int fd = ::open((dir / "open.txt").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto inode = [](const fs::path& file) {
    struct stat s {};
    return ::stat(file.c_str(), &s) == 0 ? s.st_ino : ino_t(0);
  };
  struct Case {
    std::string path;
    fs::path file;  // where the bytes land
    bool intoTheSameFile;
  };
  const Case cases[] = {
      {"/proc/self/root" + (dir / "new.txt").string(), dir / "new.txt", false},
      {"/proc/self/root" + (dir / "old.txt").string(), dir / "old.txt", false},
      {"/proc/self/fd/" + std::to_string(fd), dir / "open.txt", true},
      {"/dev/fd/" + std::to_string(fd), dir / "open.txt", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ino_t before = inode(c.file);
    gb::Status written = gb::writeOutputFile(c.path, "after " + c.path);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(readFile(c.file), "after " + c.path);
    EXPECT_EQ(inode(c.file) == before, c.intoTheSameFile);
  }
  ::close(fd);
}

// The file mode comes from the umask, which no write changes, even for a
// moment: other threads (the viewer's) create files meanwhile.
TEST(OutputFile, LeavesTheUmaskAloneAndAppliesIt) {
  const test::TempFolder folder("output-file-umask-test");
  const fs::path& dir = folder.path();
  const mode_t previous = ::umask(027);
  std::atomic<bool> done = false;
  std::thread writer([&] {
    for (int i = 0; i < 500; ++i) ASSERT_TRUE(gb::writeOutputFile((dir / "f").string(), "x").ok());
    done = true;
  });
  bool sawAnotherMask = false;
  while (!done) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("Umask:") && line != "Umask:\t0027") sawAnotherMask = true;
  }
  writer.join();
  EXPECT_FALSE(sawAnotherMask);
  struct stat s {};
  ASSERT_EQ(::stat((dir / "f").c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0640u);
  ::umask(previous);
}

}  // namespace
