// What `gaugebench test` leaves behind for a failing run: JUnit with each
// scenario's log and failure pictures (checked against tests/junit.xsd), the
// HTML report's data and pictures (their addresses URL-encoded), the golden
// pictures no step names any more, one animation per scenario, and --watch
// running again on a change, its lines kept off a JUnit report on stdout.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli_runner.h"
#include "folder_test.h"
#include "render/png_reader.h"
#include "webp_decode.h"

namespace {

namespace fs = std::filesystem;
using test::contains;
using test::gaugebench;
using test::Outcome;

constexpr const char* kOnTime = "click 20 120\nadvance 1\nexpect frame detent-1\n";
// The lever still on its way when the frame is judged.
constexpr const char* kEarly = "click 20 120\nadvance 0.25\nexpect frame detent-1\n";

class TestReports : public test::FolderTest {
 protected:
  TestReports() : FolderTest("test-reports-test") {}
  // suite/a-pass.txt passes, suite/b-early.txt fails its golden frame;
  // their goldens are in golden/<name>/.
  void writeSuite() {
    write("suite/a-pass.txt", kOnTime);
    write("suite/b-early.txt", kOnTime);
    ASSERT_EQ(gaugebench({"test", QUANDEL_GAU_PATH, path("suite"), "--golden", path("golden"), "--update-golden",
                          "-o", path("out")})
                  .status,
              0);
    write("suite/b-early.txt", kEarly);
  }
  Outcome runSuite(std::vector<std::string> extra) {
    std::vector<std::string> args = {"test", QUANDEL_GAU_PATH, path("suite"), "--golden", path("golden"),
                                     "-o", path("out")};
    args.insert(args.end(), extra.begin(), extra.end());
    return gaugebench(args);
  }
};

TEST_F(TestReports, JUnitCarriesEachLogAndTheFailurePicturesAndFollowsTheSchema) {
  writeSuite();
  Outcome run = runSuite({"--junit", path("junit.xml")});
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  const std::string schema = "xmllint --noout --schema '" JUNIT_XSD_PATH "' '" + path("junit.xml") + "' 2>&1";
  EXPECT_EQ(std::system(schema.c_str()), 0) << read("junit.xml");
  const std::string xml = read("junit.xml");
  // Both cases carry their log, the failed one its three pictures, by absolute path.
  size_t logs = 0;
  for (size_t at = 0; (at = xml.find("<system-out>playing ", at)) != std::string::npos; ++at) ++logs;
  EXPECT_EQ(logs, 2u) << xml;
  EXPECT_TRUE(contains(xml, "   1  click 20 120\n      area 2 ")) << xml;
  for (const char* picture : {"expected", "actual", "diff"}) {
    const std::string file = path("out/b-early/detent-1." + std::string(picture) + ".png");
    EXPECT_TRUE(contains(xml, "[[ATTACHMENT|" + file + "]]\n")) << xml;
    EXPECT_TRUE(fs::exists(file)) << file;
  }
  EXPECT_EQ(xml.find("[[ATTACHMENT"), xml.rfind("[[ATTACHMENT|" + path("out/b-early/detent-1.expected.png")))
      << "the passing case has none";

  // A schema that checks: a report with a case lacking its log is refused.
  std::string broken = xml;
  broken.erase(broken.find("<system-out>"), broken.find("</system-out>") + 13 - broken.find("<system-out>"));
  write("broken.xml", broken);
  const std::string refused = "xmllint --noout --schema '" JUNIT_XSD_PATH "' '" + path("broken.xml") + "' 2>/dev/null";
  EXPECT_NE(std::system(refused.c_str()), 0);
}

// A script's name appears in the progress lines, in the log and in the paths
// of the failure pictures; a line feed, carriage return or tab in it is shown
// escaped, so that it forges no line there nor an attachment in <system-out>.
TEST_F(TestReports, AScriptsNameForgesNoLineOfTheProgressOrTheJUnitReport) {
  const auto count = [](const std::string& text, char c) { return std::count(text.begin(), text.end(), c); };
  // suite-N/a-pass.txt passes and suite-N/NAME.txt fails its golden frame.
  const auto failingRun = [&](int index, const std::string& name) {
    const std::string suite = "suite-" + std::to_string(index), n = std::to_string(index);
    write(suite + "/a-pass.txt", kOnTime);
    write(suite + "/" + name + ".txt", kOnTime);
    EXPECT_EQ(gaugebench({"test", QUANDEL_GAU_PATH, path(suite), "--golden", path("golden-" + n), "--update-golden",
                          "-o", path("out-" + n)})
                  .status,
              0);
    write(suite + "/" + name + ".txt", kEarly);
    Outcome run = gaugebench({"test", QUANDEL_GAU_PATH, path(suite), "--golden", path("golden-" + n), "-o",
                              path("out-" + n), "--junit", path("junit-" + n + ".xml")});
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    return std::pair{run.out, read("junit-" + n + ".xml")};
  };
  const auto [plainOut, plainXml] = failingRun(0, "b-early");
  struct Case {
    const char* name;
    char control;
  } cases[] = {{"a line feed", '\n'}, {"a carriage return", '\r'}, {"a tab", '\t'}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("b") + c.control + "[[ATTACHMENT|forged]]" + c.control + "early";
    const auto [out, xml] = failingRun(++index, name);
    EXPECT_EQ(count(out, c.control), count(plainOut, c.control)) << out;
    EXPECT_EQ(count(xml, c.control), count(plainXml, c.control)) << xml;
    // In <system-out>, inside an attachment's path, never at the start of a
    // line (a character reference to a line break is one to the CI server).
    for (size_t from = 0; (from = xml.find("<system-out>", from)) != std::string::npos; ++from) {
      const std::string log = xml.substr(from, xml.find("</system-out>", from) - from);
      for (size_t at = 0; (at = log.find("[[ATTACHMENT|forged]]", at)) != std::string::npos; ++at)
        for (const char* lineBreak : {"\n", "&#10;", "&#13;"})
          EXPECT_FALSE(log.substr(0, at).ends_with(lineBreak)) << log;
    }
    size_t attachments = 0;
    for (size_t at = 0; (at = xml.find("\n[[ATTACHMENT|", at)) != std::string::npos; ++at) ++attachments;
    EXPECT_EQ(attachments, 3u) << xml;
  }
}

TEST_F(TestReports, TheHtmlReportHoldsEveryStepAndCheckWithItsPictures) {
  writeSuite();
  Outcome run = runSuite({"--report", path("report"), "--scale", "2"});
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "\nwrote " + path("report/index.html") + "\n")) << run.out;
  for (const char* file : {"index.html", "report.js", "report.css"}) EXPECT_FALSE(read("report/" + std::string(file)).empty()) << file;
  EXPECT_TRUE(contains(read("report/index.html"), "<script src=\"report-data.js\"></script>"));
  const std::string script = read("report/report-data.js");
  const std::string prefix = "window.gaugebenchReport = ";
  ASSERT_EQ(script.rfind(prefix, 0), 0u);
  const nlohmann::json data = nlohmann::json::parse(script.substr(prefix.size(), script.rfind(';') - prefix.size()));
  EXPECT_EQ(data["passed"], 1);
  EXPECT_EQ(data["failed"], 1);
  EXPECT_EQ(data["scale"], 2);
  ASSERT_EQ(data["scenarios"].size(), 2u);
  const nlohmann::json& early = data["scenarios"][1];
  EXPECT_EQ(early["name"], "b-early");
  EXPECT_FALSE(early["passed"].get<bool>());
  ASSERT_EQ(early["steps"].size(), 3u);
  EXPECT_EQ(early["steps"][0]["text"], "click 20 120");
  EXPECT_EQ(early["steps"][0]["log"][1], "key event SpeedBrakeSetEvent 4096");
  EXPECT_EQ(early["steps"][1]["line"], 2);
  ASSERT_EQ(early["checks"].size(), 1u);
  const nlohmann::json& check = early["checks"][0];
  EXPECT_FALSE(check["passed"].get<bool>());
  EXPECT_EQ(check["line"], 3);
  EXPECT_GT(check["pixels"].get<int>(), 0);
  // The box holds every marked pixel of the diff, which is at the run's scale.
  gb::Result<gb::render::RgbaImage> diff = gb::render::readPng(path("report/" + check["diff"].get<std::string>()));
  ASSERT_TRUE(diff) << diff.error().message;
  EXPECT_EQ(diff->width, 148);
  int left = diff->width, top = diff->height, right = -1, bottom = -1;
  for (int row = 0; row < diff->height; ++row)
    for (int col = 0; col < diff->width; ++col)
      if (diff->at(row, col) == gb::render::Rgba{255, 0, 0, 255})
        left = std::min(left, col), right = std::max(right, col), top = std::min(top, row), bottom = std::max(bottom, row);
  EXPECT_EQ(check["box"]["x"].get<int>() * 2, left);
  EXPECT_EQ(check["box"]["y"].get<int>() * 2, top);
  EXPECT_EQ((check["box"]["x"].get<int>() + check["box"]["width"].get<int>()) * 2 - 1, right);
  EXPECT_EQ((check["box"]["y"].get<int>() + check["box"]["height"].get<int>()) * 2 - 1, bottom);
  for (const char* picture : {"expected", "actual"}) {
    gb::Result<gb::render::RgbaImage> image = gb::render::readPng(path("report/" + check[picture].get<std::string>()));
    ASSERT_TRUE(image) << picture;
    EXPECT_EQ(image->height, 356) << picture;
  }
  // The passing scenario's check has its pictures too, and no animation was asked for.
  EXPECT_TRUE(data["scenarios"][0]["checks"][0]["passed"].get<bool>());
  EXPECT_TRUE(fs::exists(path("report/" + data["scenarios"][0]["checks"][0]["expected"].get<std::string>())));
  EXPECT_TRUE(early["animation"].is_null());
}

// '#', '?' and '%' in a script's name would end or garble a relative
// address: each segment of a picture's address is URL-encoded.
TEST_F(TestReports, PictureAddressesInTheReportAreUrlEncoded) {
  const std::string script = write("odd/a#b?c%d.txt", kOnTime);
  ASSERT_EQ(gaugebench({"test", QUANDEL_GAU_PATH, script, "--update-golden", "-o", path("out")}).status, 0);
  write("odd/a#b?c%d.txt", kEarly);
  Outcome run = gaugebench({"test", QUANDEL_GAU_PATH, script, "-o", path("out"), "--report", path("report"),
                            "--animation-dir", path("anim")});
  ASSERT_EQ(run.status, 1) << run.err;
  const std::string data = read("report/report-data.js");
  for (const char* picture : {"1-detent-1.expected.png", "1-detent-1.actual.png", "1-detent-1.diff.png", "run.webp"}) {
    EXPECT_TRUE(contains(data, "\"001-a%23b%3Fc%25d/" + std::string(picture) + "\"")) << picture << "\n" << data;
    EXPECT_TRUE(fs::exists(path("report/001-a#b?c%d/" + std::string(picture)))) << picture;
  }
}

TEST_F(TestReports, AnimationsOnePerScenarioAndTheFailedOnesInTheReport) {
  writeSuite();
  write("suite/c-long.txt", "advance 201\n");  // more frames than an animation holds
  Outcome run = runSuite({"--animation-dir", path("anim"), "--report", path("report")});
  ASSERT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(contains(run.out, "ok   " + path("suite/c-long.txt"))) << "a long run is no failure: " << run.out;
  EXPECT_TRUE(contains(run.out, "     " + path("anim/c-long.webp") +
                                    ": not written: the run is longer than an animation holds (3600 frames)\n"))
      << run.out;
  EXPECT_FALSE(fs::exists(path("anim/c-long.webp")));
  for (const char* name : {"a-pass", "b-early"}) {
    const test::DecodedWebp webp = test::decodeWebp(read("anim/" + std::string(name) + ".webp"));
    EXPECT_EQ(webp.width, 74) << name;
    EXPECT_FALSE(webp.frames.empty()) << name;
  }
  EXPECT_EQ(read("report/002-b-early/run.webp"), read("anim/b-early.webp"));
  EXPECT_FALSE(fs::exists(path("report/001-a-pass/run.webp"))) << "only failed scenarios' animations";
  EXPECT_TRUE(contains(read("report/report-data.js"), "\"002-b-early/run.webp\""));
}

TEST_F(TestReports, ObsoleteGoldensAreListedAndRemovedOnlyFromAScenariosOwnFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> scripts;  // each runs kOnTime
    std::vector<std::string> golden;   // --golden DIR, if any
    bool remove;
    std::string stale;   // the picture no step names
    std::string note;    // after the path
    bool removed;
  };
  const Case cases[] = {
      {"listed", {"one/s.txt"}, {}, false, "one/s/old.png", ": no step names it (--remove-obsolete removes it)", false},
      {"removed beside the script", {"one/s.txt"}, {}, true, "one/s/old.png", "", true},
      {"removed from DIR/<name> of several", {"two/s.txt", "two/t.txt"}, {"--golden", "g"}, true, "g/s/old.png", "",
       true},
      {"kept in a folder --golden names for one scenario", {"one/s.txt"}, {"--golden", "g"}, true, "g/old.png",
       ": no step names it; not removed: --golden names a folder other scenarios' goldens may share", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> args = {"test", QUANDEL_GAU_PATH};
    for (const std::string& script : c.scripts) args.push_back(write(script, kOnTime));
    for (const std::string& option : c.golden) args.push_back(option == "g" ? path("g") : option);
    args.insert(args.end(), {"-o", path("out")});
    std::vector<std::string> update = args;
    update.push_back("--update-golden");
    ASSERT_EQ(gaugebench(update).status, 0);
    const fs::path kept = fs::path(path(c.stale)).parent_path() / "detent-1.png";
    ASSERT_TRUE(fs::exists(kept));
    write(c.stale, "an old golden picture");
    write(fs::path(c.stale).parent_path().string() + "/notes.txt", "not a picture");
    if (c.remove) args.push_back("--remove-obsolete");
    Outcome run = gaugebench(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string line = c.removed ? "     removed obsolete golden " + path(c.stale) + "\n"
                                       : "     obsolete golden " + path(c.stale) + c.note + "\n";
    EXPECT_TRUE(contains(run.out, line)) << run.out;
    EXPECT_EQ(fs::exists(path(c.stale)), !c.removed);
    EXPECT_TRUE(fs::exists(kept)) << "a picture a step names stays";
    EXPECT_TRUE(fs::exists(fs::path(path(c.stale)).parent_path() / "notes.txt"));
  }
}

// gaugebench test --watch as a child process whose output is read line by line.
class WatchedRun {
 public:
  explicit WatchedRun(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>(GAUGEBENCH_PATH)};
    for (std::string& a : args_ = std::move(args)) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn(&pid_, GAUGEBENCH_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    fd_ = out[0];
  }
  ~WatchedRun() {
    if (pid_ > 0) stop(SIGKILL);
    if (fd_ >= 0) close(fd_);
  }
  // The next line of standard output, or "" after 30 s.
  std::string nextLine() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      if (size_t at = buffer_.find('\n'); at != std::string::npos) {
        std::string line = buffer_.substr(0, at);
        buffer_.erase(0, at + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd pfd{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&pfd, 1, int(left.count())) <= 0) return "";
      char chunk[1024];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, size_t(n));
    }
  }
  // Sends `signal` and waits: the exit status, or 128 + the signal that ended it.
  int stop(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
};

TEST_F(TestReports, WatchRunsAgainWhenAScriptChangesUntilInterrupted) {
  const std::string good = "click 20 120\nadvance 1\nexpect var 326 4096\n";
  const std::string script = write("w.txt", good);
  WatchedRun watch({"test", QUANDEL_GAU_PATH, script, "--watch", "--instant", "-o", path("out")});
  std::string line = watch.nextLine();
  EXPECT_TRUE(line.starts_with("run 1: 1 passed, 0 failed (")) << line;
  write("w.txt", "click 20 120\nadvance 1\nexpect var 326 0\n");
  line = watch.nextLine();
  EXPECT_TRUE(line.starts_with("run 2: 0 passed, 1 failed (")) << line;
  EXPECT_TRUE(line.ends_with("; first failure: " + script + ":3: expected var 326 LeverPosition to be 0, found 4096")) << line;
  write("w.txt", good);
  line = watch.nextLine();
  EXPECT_TRUE(line.starts_with("run 3: 1 passed, 0 failed (")) << line;
  EXPECT_EQ(watch.stop(SIGINT), 128 + SIGINT);
}

// With the JUnit report on standard output, the watch's lines go to the
// error stream: standard output holds the XML alone.
TEST_F(TestReports, WatchLeavesStandardOutputToTheJUnitReport) {
  const std::string script = write("w.txt", "advance 1\n");
  WatchedRun watch({"test", QUANDEL_GAU_PATH, script, "--watch", "--junit", "-", "-o", path("out")});
  std::vector<std::string> lines;
  for (std::string line = watch.nextLine(); !line.empty(); line = watch.nextLine()) {
    lines.push_back(line);
    if (line == "</testsuites>") break;
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.front().starts_with("<?xml")) << lines.front();
  EXPECT_EQ(lines.back(), "</testsuites>");
  for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("run ")) << line;
  EXPECT_EQ(watch.stop(SIGINT), 128 + SIGINT);
}

}  // namespace
