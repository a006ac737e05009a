// A run of `gaugebench ... --gdb 0` with Debian's gdb attached in batch
// mode: the bench is started, its port read from the line it prints, gdb
// run with the given commands against the module's symbol file, and both
// outcomes collected. Tests skip where gdb is not installed.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_runner.h"
#include "program_run.h"

namespace test {

inline std::string gdbProgram() {
  for (const char* candidate : {"/usr/bin/gdb", "/usr/local/bin/gdb"})
    if (access(candidate, X_OK) == 0) return candidate;
  return "";
}

struct GdbRun {
  Outcome bench;
  Outcome gdb;
};

inline std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// `benchArgs` are gaugebench's (with --gdb 0 among them); `commands` gdb's
// -ex commands after `target remote`.
// A `program` that serves until stopped (the viewer) gets SIGTERM once gdb
// is done.
inline GdbRun runUnderGdb(const std::vector<std::string>& benchArgs, const std::vector<std::string>& commands,
                          const std::string& symbolFile, const std::string& folder,
                          const char* program = GAUGEBENCH_PATH, bool serves = false) {
  GdbRun run;
  const std::string outPath = folder + "/bench.out", errPath = folder + "/bench.err";
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& a : benchArgs) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {{-1, "", "spawn failed"}, {}};

  // The bench says where it waits before the module's first call.
  std::string port;
  const std::string marker = "gdb: waiting on 127.0.0.1:";
  for (int i = 0; i < 400 && port.empty(); ++i) {
    const std::string err = fileText(errPath);
    if (size_t at = err.find(marker); at != std::string::npos && err.find(' ', at + marker.size()) != std::string::npos)
      port = err.substr(at + marker.size(), err.find(' ', at + marker.size()) - at - marker.size());
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (!port.empty()) {
    std::vector<std::string> gdbArgs{"-batch", "-nx", "-ex", "set confirm off", "-ex", "target remote 127.0.0.1:" + port};
    for (const std::string& command : commands) gdbArgs.insert(gdbArgs.end(), {"-ex", command});
    gdbArgs.push_back(symbolFile);
    run.gdb = runProgram(gdbProgram(), gdbArgs);
  }
  // The bench ends on its own once gdb has detached, killed or let it run
  // out; the viewer when told.
  if (serves) kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 800; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (i == 799) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  run.bench.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.bench.out = fileText(outPath);
  run.bench.err = fileText(errPath);
  return run;
}

}  // namespace test
