#include "support/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace gb {

void holdClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Left open across exec: a program this one starts is held the same way.
    const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held < 0 || held == fd) continue;
    ::dup2(held, fd);
    ::close(held);
  }
}

Status finishStandardOutput() {
  std::cout.flush();
  // The write that failed may be long past, its reason gone with it.
  const bool flushed = std::fflush(stdout) == 0;
  if (flushed && !std::ferror(stdout) && std::cout.good()) return Ok{};
  return Error{"cannot write to standard output"};
}

int exitStatusAfterOutput(const char* program, int status) {
  Status written = finishStandardOutput();
  if (written) return status;
  std::cerr << program << ": " << written.error().message << "\n";
  return status == 0 ? 1 : status;
}

}  // namespace gb
