/*
 * Times gaugebench commands as whole new processes. runOnce spawns one command with stdout and
 * stderr sent to /dev/null and waits for it, returning its wall and CPU milliseconds.
 * measureColdStarts runs the three commands in rounds, collecting each one's samples in a
 * ColdStart, and then removes the temporary picture that the render command writes.
 */
#include "stats/cold_starts.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "stats/timings.h"

extern char** environ;

namespace gb::stats {
namespace {

// For example, 1 s and 2500 us give 1002.5 ms.
double milliseconds(const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; }

// One run of `words` as a new process with its output sent to /dev/null:
// its wall time and its processor time, both in milliseconds.
Result<std::pair<double, double>> runOnce(std::vector<std::string> words, const std::string& command) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // The clock starts before the spawn and stops after the wait, so process creation and exit are
  // part of the wall time.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // posix_spawn does not search PATH, so `words[0]` must be a path to the program.
  const int err = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (err != 0) return Error{"cold start: cannot run " + words[0] + ": " + std::strerror(err)};
  int status = 0;
  rusage usage{};
  pid_t waited;
  // wait4 is retried when a signal interrupts it; it also fills `usage` with the child's user and
  // system time.
  while ((waited = wait4(pid, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  if (waited != pid) return Error{"cold start: wait4 failed: " + std::string(std::strerror(errno))};
  const auto end = std::chrono::steady_clock::now();
  // A run counts only when it exits normally with status 0; otherwise the error gives the exit
  // code or the signal number.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Error{"cold start: `" + command + "` failed (exit status " +
                 (WIFEXITED(status) ? std::to_string(WEXITSTATUS(status)) : "by signal " + std::to_string(WTERMSIG(status))) +
                 ")"};
  return std::pair{std::chrono::duration<double, std::milli>(end - start).count(),
                   milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime)};
}

}  // namespace

double ColdStart::median() const { return stats::median(milliseconds); }
double ColdStart::medianCpu() const { return stats::median(cpuMilliseconds); }
// min and max give 0 when nothing was measured.
double ColdStart::min() const {
  return milliseconds.empty() ? 0.0 : *std::min_element(milliseconds.begin(), milliseconds.end());
}
double ColdStart::max() const {
  return milliseconds.empty() ? 0.0 : *std::max_element(milliseconds.begin(), milliseconds.end());
}

Result<std::vector<ColdStart>> measureColdStarts(const std::string& gaugebench, const std::string& modulePath,
                                                 int runs) {
  // The process id in the picture's name keeps two bench runs at the same time from writing the
  // same file.
  const std::string picture =
      (std::filesystem::temp_directory_path() / ("gaugebench_stats_" + std::to_string(getpid()) + ".png")).string();
  const std::vector<std::string> words[kColdCommands] = {
      {gaugebench, "--version"},
      {gaugebench, "inspect", modulePath},
      {gaugebench, "render", modulePath, "-o", picture},
  };
  std::vector<ColdStart> starts(kColdCommands);
  starts[kColdVersion].command = "gaugebench --version";
  starts[kColdInspect].command = "gaugebench inspect MODULE";
  starts[kColdRender].command = "gaugebench render MODULE -o OUT.png";
  Status failed = Ok{};
  // Each round runs every command once, so the i-th samples of all three were taken close
  // together; the inner break and the `failed` test in both loop conditions end the whole measure
  // at the first failure.
  for (int i = 0; i < runs && failed; ++i)
    for (int c = 0; c < kColdCommands && failed; ++c) {
      Result<std::pair<double, double>> run = runOnce(words[c], starts[c].command);
      if (!run) {
        failed = run.error();
        break;
      }
      starts[c].milliseconds.push_back(run->first);
      starts[c].cpuMilliseconds.push_back(run->second);
    }
  // The picture is removed whether or not a run failed, and an error while removing it is ignored.
  std::error_code ignored;
  std::filesystem::remove(picture, ignored);
  if (!failed) return failed.error();
  return starts;
}

}  // namespace gb::stats
