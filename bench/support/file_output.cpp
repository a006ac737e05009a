/*
 * Writes a file whole: the bytes go to a fresh temporary beside the target, which rename then puts
 * in place. Any failure after the temporary is made unlinks it before failure() builds the error.
 */
#include "support/file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gb {

namespace {

// A name no other writer in this process or another one is using.
std::string temporaryNameFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  // Process id plus an atomic counter: out/a.png in process 412, on its fourth call, gives
  // out/a.png.tmp-412-3.
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

Error failure(const std::string& path, const char* what, int error) {
  return Error{path + ": " + what + ": " + std::strerror(error)};
}

}  // namespace

Status writeFileReplacing(const std::string& path, std::string_view bytes) {
  const std::string temporary = temporaryNameFor(path);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return failure(path, "cannot open", errno);
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns zero would loop forever, so it fails with EIO as its reason.
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(temporary.c_str());
      return failure(path, "write failed", error);
    }
    written += size_t(n);
  }
  // close may report a late write error, so it is checked before the rename makes the file
  // visible.
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return failure(path, "write failed", error);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return failure(path, "cannot write", error);
  }
  return Ok{};
}

}  // namespace gb
