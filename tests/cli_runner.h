// Running gaugebench's command line in the test process, and the temporary
// folders the commands write into: one helper for every suite that needs them.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"

namespace test {

struct Outcome {
  int status = 0;
  std::string out, err;
};

// `gaugebench ARGS...` (the view command excepted), its exit status and both streams.
inline Outcome gaugebench(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int status = gb::cli::run(args, out, err);
  return {status, out.str(), err.str()};
}

// "ARGS..." as typed, to name a command-line case in a trace.
inline std::string commandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
  return line;
}

// A fresh, empty folder under the system's temporary folder, named for
// `prefix` and this process, removed with all it holds when the object goes:
// a test that fails or stops early leaves nothing behind.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix)
      : path_(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace test
