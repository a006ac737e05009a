// gaugebench render and play from the command line: their outputs, exit
// codes, and the one-line refusals of bad input.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/app.h"
#include "cli_runner.h"
#include "folder_test.h"

namespace {

using test::gaugebench;
using test::Outcome;

// Fixture for the render and play cases. gaugebench runs inside the test process through
// gb::cli::run, so its stdout and stderr come back as strings and its exit status is a return
// value rather than a process exit.
class CliCommands : public test::FolderTest {
 protected:
  CliCommands() : FolderTest("cli-test") {}
  // Every call writes under the same name, s.txt, so a test's scripts share one file, and errors
  // about it read path("s.txt").
  std::string script(const std::string& text) const { return write("s.txt", text); }
};

// Width and height of a PNG, from its IHDR.
std::pair<int, int> pngSize(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // Zeroed first, so a missing or short file leaves zeros where the read stopped; the size then
  // comes back as {0, 0} and the size check fails instead of reading garbage.
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  // A PNG opens with an 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte type, so
  // width sits at offset 16 and height at offset 20, each a big-endian 32-bit number.
  auto be = [&](int at) { return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3]; };
  return {be(16), be(20)};
}

// Each case adds options to a plain render and checks the PNG's pixel size. Scale 3 gives 74 × 3 =
// 222 by 178 × 3 = 534. The last case's 148 × 356 is the 74 × 178 frame at scale 2, so --areas,
// --set and --frames do not change the picture's size.
TEST_F(CliCommands, RenderWritesTheFrameAtItsScale) {
  struct Case {
    std::vector<std::string> extra;
    std::pair<int, int> size;
  };
  const Case cases[] = {
      {{}, {74, 178}},
      {{"--scale", "3"}, {222, 534}},
      {{"--overflow"}, {81, 204}},
      {{"--areas", "--scale", "2", "--set", "318=-8000", "--set", "326=16382", "--frames", "3"}, {148, 356}},
  };
  for (const Case& c : cases) {
    // Every case writes the same f.png, so each run replaces the previous picture before it is
    // measured.
    std::vector<std::string> args = {"render", QUANDEL_GAU_PATH, "-o", path("f.png")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Outcome run = gaugebench(args);
    // ASSERT ends the test at the first failed run, because measuring a picture that was never
    // written would only add a misleading second failure.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(pngSize(path("f.png")), c.size);
  }
}

TEST_F(CliCommands, SetTakesTokensInHexAsScriptsDo) {
  Outcome decimal = gaugebench({"render", QUANDEL_GAU_PATH, "--set", "318=-8000", "-o", path("decimal.png")});
  ASSERT_EQ(decimal.status, 0) << decimal.err;
  // 0x13e is 1 × 256 + 3 × 16 + 14 = 318, so this run sets the same variable as the decimal one.
  Outcome hexToken = gaugebench({"render", QUANDEL_GAU_PATH, "--set", "0x13e=-8000", "-o", path("hex.png")});
  ASSERT_EQ(hexToken.status, 0) << hexToken.err;
  Outcome rest = gaugebench({"render", QUANDEL_GAU_PATH, "-o", path("rest.png")});
  ASSERT_EQ(rest.status, 0) << rest.err;
  // The hex and decimal runs must give identical bytes.
  EXPECT_EQ(read("hex.png"), read("decimal.png"));
  // The run without --set shows that setting 318 changes the picture, so the equality above is not
  // true merely because nothing moved.
  EXPECT_NE(read("hex.png"), read("rest.png")) << "the strip moved";
}

// Bad usage exits 2 and ends with a pointer to render's help. A failure of the file system exits 1
// with a single line. An empty expected message means only the 'gaugebench: ' prefix is checked,
// for refusals whose wording is not pinned here.
TEST_F(CliCommands, RenderRefusesBadInput) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string out = path("f.png");
  const std::string gau = QUANDEL_GAU_PATH;
  // A value is parsed as a number before its range is checked and is echoed in its parsed form, so
  // 1e9 comes back as 1e+09. -16384.5 shows that a fraction just past a bound is refused, not
  // rounded into range.
  const Case cases[] = {
      // A malformed --set, or one the gauge cannot take, is bad usage, like any malformed option.
      {{"render", gau, "--set", "999=1", "-o", out}, 2,
       "gaugebench: --set 999=1: unknown host variable token 999 (this gauge's variables: 318 StripOffset, 324 ArmFlag, 326 LeverPosition)\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "--set", "318", "-o", out}, 2,
       "gaugebench: --set 318: expected VARIABLE=VALUE, for example 318=-8000 or StripOffset=-8000\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "--set", "x=1", "-o", out}, 2, "gaugebench: --set x=1: 'x' is neither a variable token nor a name the host model knows (its names: ArmFlag, LeverPosition, StripOffset)\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "--set", "=5", "-o", out}, 2, "gaugebench: --set =5: '' is not a variable token or name\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "--set", "318=fast", "-o", out}, 2,
       "gaugebench: --set 318=fast: 'fast' is not a finite number\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "--set", "318=", "-o", out}, 2, "gaugebench: --set 318=: '' is not a finite number\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "--set", "318=16385", "-o", out}, 2,
       "gaugebench: --set 318=16385: variable 318 StripOffset takes values from -16384 to 16384, not 16385\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "--set", "318=-16384.5", "-o", out}, 2,
       "gaugebench: --set 318=-16384.5: variable 318 StripOffset takes values from -16384 to 16384, not -16384.5\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "--set", "326=1e9", "--overflow", "--scale", "16", "-o", out}, 2,
       "gaugebench: --set 326=1e9: variable 326 LeverPosition takes values from 0 to 16382, not 1e+09\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "--set", "326=-1", "-o", out}, 2,
       "gaugebench: --set 326=-1: variable 326 LeverPosition takes values from 0 to 16382, not -1\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "-o", path("no/such/dir/f.png")}, 1,
       "gaugebench: " + path("no/such/dir/f.png") + ": no such folder " + path("no/such/dir") + "\n"},
      {{"render", gau, "-o", dir.string()}, 1, "gaugebench: " + dir.string() + ": is a folder, not a file\n"},
      {{"render", gau, "-o", ""}, 2,
       "gaugebench: --output: an empty path names nothing to write\nRun 'gaugebench render --help' for usage.\n"},
      {{"render", gau, "-o", "-", "--watch-writes"}, 2, ""},
      {{"render", gau, "--scale", "0", "-o", out}, 2, ""},
      {{"render", gau, "--scale", "17", "-o", out}, 2, ""},
      {{"render", gau}, 2, ""},
  };
  for (const Case& c : cases) {
    // The cases share one loop body, so the trace names the command line of any failing case.
    SCOPED_TRACE(test::commandLine(c.args));
    Outcome run = gaugebench(c.args);
    EXPECT_EQ(run.status, c.status);
    // No refusal may print to stdout; everything goes to stderr.
    EXPECT_EQ(run.out, "");
    // rfind with start 0 only matches at position 0, so this is a starts-with check.
    if (!c.err.empty()) EXPECT_EQ(run.err, c.err);
    else EXPECT_EQ(run.err.rfind("gaugebench: ", 0), 0u) << run.err;
  }
}

// The ends of each range are taken, and 324 takes any finite value.
TEST_F(CliCommands, RenderTakesEveryValueInRange) {
  // Both bounds of 318 StripOffset (-16384 and 16384) and of 326 LeverPosition (0 and 16382) are
  // tried one at a time, and each must exit 0.
  for (const char* set : {"318=-16384", "318=16384", "326=0", "326=16382", "324=1e9", "324=-3.5"}) {
    SCOPED_TRACE(set);
    Outcome run = gaugebench({"render", QUANDEL_GAU_PATH, "--set", set, "--overflow", "-o", path("f.png")});
    EXPECT_EQ(run.status, 0) << run.err;
  }
}

// No output is written over an input, whether named as it is or through a
// link; the refusal comes before any work, and the input stays as it was.
TEST_F(CliCommands, NoOutputReplacesAnInput) {
  namespace fs = std::filesystem;
  const std::string module = path("m.png");  // a module named like a frame, to meet play's frames
  // The module is copied into the test folder, so the build's own module file is never named as an
  // output, and the copy can be compared after each refusal.
  fs::copy_file(QUANDEL_GAU_PATH, module);
  const std::string original = test::readFile(module);
  // A symbolic link, a hard link and a link inside bitmaps/ reach the module's bytes under other
  // names. The refusal has to recognise each one, which comparing path strings alone could not do.
  fs::create_symlink(module, path("link.png"));
  fs::create_hard_link(module, path("hard.png"));
  fs::create_directories(path("bitmaps"));
  // The link sits exactly where inspect --bitmaps writes bitmap-0x1000.png, as the expected error
  // below shows.
  fs::create_symlink(module, path("bitmaps/bitmap-0x1000.png"));
  // Its only step names frame m, so play with -o set to the test folder would write m.png, which
  // is the module.
  const std::string frameScript = script("frame m\n");
  // Bad usage: the command's one line, then where its help is.
  const std::string kRenderHelp = "Run 'gaugebench render --help' for usage.\n";
  // render and play treat the clash as bad usage, exiting 2 with a help line, while inspect exits
  // 1 with the bare line.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"render", module, "-o", module}, 2,
       "gaugebench: " + module + ": is the input " + module + " (the same file); refusing to overwrite it\n" + kRenderHelp},
      {{"render", module, "-o", path("link.png")}, 2,
       "gaugebench: " + path("link.png") + ": is the input " + module + " (the same file); refusing to overwrite it\n" +
           kRenderHelp},
      {{"render", module, "-o", path("hard.png")}, 2,
       "gaugebench: " + path("hard.png") + ": is the input " + module + " (the same file); refusing to overwrite it\n" +
           kRenderHelp},
      // A frame's file is planned: found before the run, like any output named.
      {{"play", module, frameScript, "-o", dir.string()}, 2,
       "gaugebench: " + path("m.png") + ": is the input " + module +
           " (the same file); refusing to overwrite it\nRun 'gaugebench play --help' for usage.\n"},
      {{"inspect", module, "--bitmaps", path("bitmaps")}, 1,
       "gaugebench: " + path("bitmaps") + "/bitmap-0x1000.png: is the input " + module +
           " (the same file); refusing to overwrite it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::commandLine(c.args));
    Outcome run = gaugebench(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    // The module is checked after every case, not once at the end, so a case that wrote over it is
    // named by its trace.
    EXPECT_EQ(test::readFile(module), original);
  }
}

// A picture that cannot be written whole leaves the file it was to replace
// as it was: the writing goes to a temporary file beside it, renamed into
// place only once complete. A file size limit makes the write fail midway.
TEST_F(CliCommands, AFailedWriteLeavesTheOldFileWhole) {
  const std::string out = path("old.png");
  // Short plain text, so any part of a PNG written over it would show.
  std::ofstream(out) << "the picture of yesterday";
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // A write past the size limit raises SIGXFSZ, which would end the whole test process. With the
  // signal ignored, the write fails with EFBIG instead, which gaugebench can report.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // A picture at --scale 4 is 296 × 712 pixels, and this run is expected to need more than 512
  // bytes for it.
  small.rlim_cur = 512;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // gaugebench runs in this process, so the lowered limit applies to its writes.
  Outcome run = gaugebench({"render", QUANDEL_GAU_PATH, "--scale", "4", "-o", out});
  ::setrlimit(RLIMIT_FSIZE, &previous);
  // The limit and the handler are restored before any check, so later tests in this process write
  // without the limit.
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(run.status, 1);
  // After the output path comes the system's text for EFBIG.
  EXPECT_EQ(run.err, "gaugebench: " + out + ": write failed: File too large\n");
  EXPECT_EQ(test::readFile(out), "the picture of yesterday");
  // The temporary file is named '.old.png.' plus a suffix beside the output, and no such file may
  // remain after the failure.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().rfind(".old.png.", 0), std::string::npos) << "left behind: " << entry.path();
}

TEST_F(CliCommands, PlayRunsTheLeverTourAgainstItsGoldenFrames) {
  // --instant removes lever travel, so each expectation in the checked-in tour sees the lever's
  // final position.
  Outcome run = gaugebench({"play", QUANDEL_GAU_PATH, SCENARIOS_DIR "/lever-tour.txt", "-o", path("tour"), "--instant"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The summary line counts every step of the script.
  EXPECT_NE(run.out.find("all 47 steps passed"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "tour")) << "matching golden frames leave nothing behind";
}

TEST_F(CliCommands, PlayWritesNamedFrames) {
  // The click between the two frames moves the lever, so the frames are taken at different lever
  // positions.
  const std::string s = script("frame stowed\nclick 20 120\nframe detent-1\n");
  Outcome run = gaugebench({"play", QUANDEL_GAU_PATH, s, "-o", path("frames"), "--scale", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Frames land as <name>.png under -o; at --scale 2 each is 74 × 2 by 178 × 2 = 148 × 356.
  for (const char* frame : {"stowed", "detent-1"})
    EXPECT_EQ(pngSize(path("frames/") + frame + ".png"), std::make_pair(148, 356)) << frame;
}

TEST_F(CliCommands, PlayNamesAFrameThatCannotBeWritten) {
  // A folder where the PNG should go makes the write fail.
  std::filesystem::create_directories(dir / "frames" / "x.png");
  Outcome run = gaugebench({"play", QUANDEL_GAU_PATH, script("frame x\n"), "-o", path("frames")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "gaugebench: " + path("s.txt") + ":1: " + path("frames/x.png") + ": is a folder, not a file\n");
  // The picture went to a temporary name first; nothing of it is left.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "frames"), {}), 1);
}

TEST_F(CliCommands, PlayFailsAtTheFirstUnmetExpectation) {
  const std::string s = script("click 20 120\nexpect var 326 4096\nexpect event SpeedBrakeSetEvent 8192\n");
  Outcome run = gaugebench({"play", QUANDEL_GAU_PATH, s, "--instant"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "gaugebench: " + s + ":3: expected event SpeedBrakeSetEvent 8192, found SpeedBrakeSetEvent 4096\n");
  // stdout echoes the steps it ran with their line numbers, including the one that failed.
  EXPECT_NE(run.out.find("   3  expect event SpeedBrakeSetEvent 8192"), std::string::npos);
}

TEST_F(CliCommands, PlayWithoutInstantLetsTheLeverTravel) {
  const std::string s = script("click 20 120\nadvance 0.1\nexpect var 326 4096\n");
  Outcome run = gaugebench({"play", QUANDEL_GAU_PATH, s});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(":3: expected var 326 LeverPosition to be 4096, found 10"), std::string::npos) << run.err;
}

TEST_F(CliCommands, PlayRefusesScriptsThatDoNotParse) {
  const std::string s = script("click 20 120\n\nclik 1 2\n");
  Outcome run = gaugebench({"play", QUANDEL_GAU_PATH, s});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "") << "nothing runs before the whole script parses";
  EXPECT_EQ(run.err, "gaugebench: " + s + ":3: unknown step 'clik' (steps: host-model, set, click, advance, target, rate, frame, expect)\n");
  // A value out of its range is an error of the script's line, like the others.
  const std::string far = script("set 318 100\nset 326 1e9\n");
  Outcome farRun = gaugebench({"play", QUANDEL_GAU_PATH, far});
  EXPECT_EQ(farRun.status, 1);
  EXPECT_EQ(farRun.err, "gaugebench: " + far + ":2: variable 326 LeverPosition takes values from 0 to 16382, not 1e+09\n");
  // A script that cannot be opened has no line to name, so the message ends with the system's
  // error text.
  Outcome missing = gaugebench({"play", QUANDEL_GAU_PATH, path("none.txt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "gaugebench: " + path("none.txt") + ": cannot open: No such file or directory\n");
}

}  // namespace
