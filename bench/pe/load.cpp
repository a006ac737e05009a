// Parsing a PE file from memory or from disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pe/pe_internal.h"

namespace gb::pe {

Result<PeFile> parsePe(std::vector<uint8_t> bytes) {
  PeFile file;
  file.bytes = std::move(bytes);
  for (auto parse : {detail::parseHeaders, detail::parseRelocations, detail::parseExports,
                     detail::parseResources}) {
    if (auto status = parse(file); !status) return status.error();
  }
  return file;
}

namespace {

// Closes a descriptor on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

const std::string kBoundText = std::to_string(kMaxModuleFileBytes >> 20) + " MiB";

// Opened without blocking (a FIFO or a device must not stall the caller) and
// checked on the descriptor itself, so what is read is what was checked.
Result<std::vector<uint8_t>> readWholeFile(const std::string& path) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) return Error{"cannot open: " + std::string(std::strerror(errno))};
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return Error{"cannot read: " + std::string(std::strerror(errno))};
  if (S_ISDIR(info.st_mode)) return Error{"cannot read: " + std::string(std::strerror(EISDIR))};
  if (!S_ISREG(info.st_mode)) return Error{"is not a regular file (a device, pipe or socket), not a gauge module"};
  if (uint64_t(info.st_size) > kMaxModuleFileBytes)
    return Error{"the file is " + std::to_string(info.st_size) + " bytes; a gauge module is at most " + kBoundText};
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(info.st_size));
  uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{"cannot read: " + std::string(std::strerror(errno))};
    if (n == 0) break;
    // The file may grow while it is read; the bound holds all the same.
    if (bytes.size() + size_t(n) > kMaxModuleFileBytes)
      return Error{"the file grew past " + kBoundText + " while it was read"};
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

}  // namespace

Result<PeFile> loadPeFile(const std::string& path) {
  auto bytes = readWholeFile(path);
  if (!bytes) return withContext(path, bytes.error());
  auto parsed = parsePe(std::move(*bytes));
  if (!parsed) return withContext(path, parsed.error());
  return parsed;
}

}  // namespace gb::pe
