/*
 * Writes the bytes to a mkstemp file in the target's folder, gives it the usual new-file
 * permissions, closes it and renames it over the path. On every failure after the file is created,
 * the temporary file is unlinked.
 */
#include "support/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gb {

Status writeFileAtomically(const std::string& path, std::string_view bytes) {
  if (path.empty()) return Error{"no output file named"};
  struct stat existing;
  // A folder is refused before any temporary file is made.
  if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return Error{path + ": is a folder"};

  std::string pattern = path + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return Error{path + ": cannot create a temporary file beside it: " + std::strerror(errno)};
  const std::string temporary(name.data());
  // errno is saved first, since close and unlink may change it before the message is built.
  auto fail = [&](const char* what) {
    const int code = errno;
    ::close(fd);
    ::unlink(temporary.c_str());
    return Error{path + ": " + what + ": " + std::strerror(code)};
  };
  // mkstemp makes the file private; give it the permissions a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) return fail("cannot set permissions");
  // Retries on EINTR and carries on after short writes; a write that returns zero counts as a
  // failure.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    done += std::size_t(n);
  }
  // A close error is reported as a failed write.
  if (::close(fd) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return Error{path + ": cannot write: " + std::strerror(code)};
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary.c_str());
    return Error{path + ": cannot rename the temporary file into place: " + std::strerror(code)};
  }
  return Ok{};
}

}  // namespace gb
