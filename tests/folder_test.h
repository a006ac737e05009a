// A test that works in a fresh temporary folder of its own: its path, files
// written and read there; and the small text helpers the command-line
// suites share.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "cli_runner.h"

namespace test {

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class FolderTest : public testing::Test {
 protected:
  // `prefix` names the folder (see TempFolder).
  explicit FolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
  void SetUp() override { dir = folder_.emplace(prefix_).path(); }
  void TearDown() override { folder_.reset(); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  // Writes `text` to `name` in the folder, making its folders; its path.
  std::string write(const std::string& name, const std::string& text) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  std::string read(const std::string& name) const { return readFile(dir / name); }
  std::filesystem::path dir;

 private:
  std::string prefix_;
  std::optional<TempFolder> folder_;  // removed in TearDown, or with the test when it stops early
};

}  // namespace test
