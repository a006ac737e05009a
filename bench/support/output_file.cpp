#include "support/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace gb {

namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return std::strerror(error); }

// Whether an absolute, normal path is a descriptor's own name:
// /proc/PID/fd/N or /dev/fd/N. Other paths under /proc (/proc/self/cwd/x)
// are ordinary ones that lead through a link.
bool isDescriptorName(const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : path.relative_path()) parts.push_back(part.string());
  if (parts.size() == 3 && parts[0] == "dev" && parts[1] == "fd") return true;
  return parts.size() == 4 && parts[0] == "proc" && parts[2] == "fd";
}

// Whether `path`, or a symbolic link on its way, names an open descriptor
// (/dev/stdout is a link to /proc/self/fd/1): such a path is written into,
// whatever the descriptor holds, since renaming over it would replace the link.
bool namesDescriptor(const std::string& path) {
  std::error_code ec;
  fs::path current = fs::absolute(path, ec).lexically_normal();
  if (ec) return false;
  for (int hop = 0; hop < 40; ++hop) {
    if (isDescriptorName(current)) return true;
    if (!fs::is_symlink(fs::symlink_status(current, ec))) return false;
    const fs::path target = fs::read_symlink(current, ec);
    if (ec) return false;
    current = (target.is_absolute() ? target : current.parent_path() / target).lexically_normal();
  }
  return false;
}

Status writeAll(int fd, std::string_view bytes, const std::string& path) {
  for (size_t written = 0; written < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{path + ": write failed: " + reason(errno)};
    written += size_t(n);
  }
  return Ok{};
}

Status writeToStandardOutput(std::string_view bytes) {
  // Whatever text went before must come out first.
  std::cout.flush();
  std::fflush(stdout);
  return writeAll(STDOUT_FILENO, bytes, "standard output");
}

// A device, FIFO, socket or descriptor: opened and written into.
Status writeInto(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Error{path + ": cannot open: " + reason(errno)};
  Status written = writeAll(fd, bytes, path);
  if (::close(fd) != 0 && written) return Error{path + ": write failed: " + reason(errno)};
  return written;
}

// A fresh file beside `target`, created with mode 0666 so that the process's
// umask applies as to any new file (no umask read-and-restore, which would
// race with other threads creating files).
int createTemporary(const fs::path& target, std::string& name) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  static thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    name = (folder / ("." + target.filename().string() + "." + suffix)).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

Status replaceRegularFile(const std::string& path, std::string_view bytes) {
  // Its folder is made first, as for every output folder.
  if (const fs::path folder = fs::path(path).parent_path(); !folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return Error{path + ": cannot create the folder " + folder.string() + ": " + ec.message()};
  }
  std::string temporary;
  const int fd = createTemporary(fs::path(path), temporary);
  if (fd < 0) return Error{path + ": cannot open: " + reason(errno)};
  Status written = writeAll(fd, bytes, path);
  if (::close(fd) != 0 && written) written = Error{path + ": write failed: " + reason(errno)};
  if (written && ::rename(temporary.c_str(), path.c_str()) != 0)
    written = Error{path + ": cannot replace: " + reason(errno)};
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace

Status refuseInputAsOutput(const std::string& output, const std::vector<std::string>& inputs) {
  struct stat out {};
  if (output == kStandardOutput || ::stat(output.c_str(), &out) != 0) return Ok{};
  for (const std::string& input : inputs) {
    struct stat in {};
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
      return Error{output + ": is the input " + input + " (the same file); refusing to overwrite it"};
  }
  return Ok{};
}

Status checkOutputFile(const std::string& path) {
  if (path.empty()) return Error{"an empty output path"};
  if (path == kStandardOutput) return Ok{};
  std::error_code ec;
  if (fs::is_directory(path, ec)) return Error{path + ": is a folder, not a file"};
  // A missing folder is made when the file is written; one of its parts
  // that exists must be a folder.
  for (fs::path parent = fs::path(path).parent_path(); !parent.empty(); parent = parent.parent_path()) {
    const fs::file_status folder = fs::status(parent, ec);
    if (fs::exists(folder)) {
      if (!fs::is_directory(folder)) return Error{path + ": " + parent.string() + " is not a folder"};
      break;
    }
    if (parent == parent.parent_path()) break;
  }
  return Ok{};
}

Status checkOutputFolder(const std::string& path) {
  if (path.empty()) return Error{"an empty output folder path"};
  if (path == kStandardOutput) return Error{"-: standard output takes one file, not a folder of them"};
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_directory(status)) return Error{path + ": is not a folder"};
  return Ok{};
}

Status writeOutputFile(const std::string& path, std::string_view bytes) {
  if (path.empty()) return Error{"an empty output path"};
  if (path == kStandardOutput) return writeToStandardOutput(bytes);
  if (namesDescriptor(path)) return writeInto(path, bytes);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) return Error{path + ": is a folder, not a file"};
  if (fs::exists(status) && !fs::is_regular_file(status)) return writeInto(path, bytes);
  // A link to a regular file stays a link: the file it names is replaced.
  if (fs::is_symlink(fs::symlink_status(path, ec)) && fs::exists(status)) {
    const fs::path target = fs::canonical(path, ec);
    if (!ec) return replaceRegularFile(target.string(), bytes);
  }
  return replaceRegularFile(path, bytes);
}

}  // namespace gb
