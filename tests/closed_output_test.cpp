// gaugebench started with its standard output closed (`>&-`): a command
// whose output is lost fails, saying so on standard error, and no file the
// command writes takes the closed descriptor's place and receives that
// output instead.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "folder_test.h"
#include "render/png_reader.h"

extern char** environ;

namespace {

using test::Outcome;

// `gaugebench ARGS` as a child with descriptor 1 closed; `out` stays empty.
Outcome runWithOutputClosed(const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(GAUGEBENCH_PATH)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return {-1, "", "pipe failed"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addclose(&actions, 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, GAUGEBENCH_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(err[1]);
  Outcome outcome;
  char buffer[4096];
  for (ssize_t n; spawned == 0 && (n = read(err[0], buffer, sizeof buffer)) > 0;) outcome.err.append(buffer, size_t(n));
  close(err[0]);
  if (spawned != 0) return {-1, "", "cannot start " GAUGEBENCH_PATH};
  int status = 0;
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

class ClosedOutput : public test::FolderTest {
 protected:
  ClosedOutput() : FolderTest("closed-output-test") {}
};

TEST_F(ClosedOutput, ACommandWhoseOutputIsLostFails) {
  const std::string gau = QUANDEL_GAU_PATH;
  const std::string script = write("s.txt", "advance 1\nframe shot\n");
  const std::string lost = "gaugebench: cannot write to standard output\n";
  const struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string picture;  // a PNG the command writes, whole whatever happened to the output
  } cases[] = {
      {{"inspect", gau}, 1, lost, ""},
      {{"play", gau, script, "-o", path("play")}, 1, lost, path("play/shot.png")},
      {{"test", gau, script, "-o", path("test")}, 1, lost, path("test/shot.png")},
      {{"render", gau, "-o", "-"}, 1, "gaugebench: standard output: write failed: Bad file descriptor\n", ""},
      // Nothing goes to standard output: nothing is lost.
      {{"render", gau, "-o", path("out.png")}, 0, "", path("out.png")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::commandLine(c.args));
    Outcome outcome = runWithOutputClosed(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    if (c.picture.empty()) continue;
    gb::Result<gb::render::RgbaImage> picture = gb::render::readPng(c.picture);
    EXPECT_TRUE(picture) << picture.error().message;
  }
}

}  // namespace
