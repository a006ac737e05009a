/*
 * Opens the file read-only without blocking and checks its type and size with fstat on that
 * descriptor. It then reads in 64 KiB chunks, counting against the bound. A small RAII Descriptor
 * closes the file on every return.
 */
#include "support/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gb {

namespace {

// Closes a descriptor on every way out.
struct Descriptor {
  // A negative fd means nothing was opened, so nothing is closed.
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string systemError() { return std::strerror(errno); }

}  // namespace

// Whole MiB are tried before whole KiB: 3072 gives "3 KiB", 1536 gives "1536 bytes" and 0 gives "0
// bytes".
std::string byteSizeText(std::uintmax_t bytes) {
  if (bytes != 0 && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes != 0 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

Result<std::vector<uint8_t>> readBoundedFile(const std::string& path, const FileBound& bound) {
  auto fail = [&path](const std::string& message) { return Error{path + ": " + message}; };
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) return fail("cannot open: " + systemError());
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return fail("cannot read: " + systemError());
  if (S_ISDIR(info.st_mode)) return fail("is a folder, not " + std::string(bound.kind));
  if (!S_ISREG(info.st_mode)) return fail("is not a regular file (a device, pipe or socket), not " + std::string(bound.kind));
  // The size that fstat reports is checked before any byte is read.
  if (std::uintmax_t(info.st_size) > bound.maxBytes)
    return fail("the file is " + std::to_string(info.st_size) + " bytes; " + bound.kind + " is at most " +
                byteSizeText(bound.maxBytes));
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(info.st_size));
  uint8_t chunk[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    // An interrupted read is retried; a read of zero bytes means end of file.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot read: " + systemError());
    if (n == 0) break;
    // The file may grow while it is read; the bound holds all the same.
    if (bytes.size() + size_t(n) > bound.maxBytes)
      return fail("the file grew past " + byteSizeText(bound.maxBytes) + " while it was read");
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

}  // namespace gb
