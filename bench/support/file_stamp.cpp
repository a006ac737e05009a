/*
 * Reads a path's stamp with stat; a path that cannot be stat'ed gets the default stamp, whose
 * exists is false.
 */
#include "support/file_stamp.h"

#include <sys/stat.h>

namespace gb {

FileStamp stampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  FileStamp stamp;
  stamp.exists = true;
  // Seconds and nanoseconds join into one count: 2 s and 5 ns give 2000000005.
  stamp.modifiedNs = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  stamp.size = uint64_t(info.st_size);
  stamp.inode = uint64_t(info.st_ino);
  return stamp;
}

FileStamps stampsOf(const std::vector<std::string>& paths) {
  FileStamps stamps;
  for (const std::string& path : paths) stamps[path] = stampOf(path);
  return stamps;
}

}  // namespace gb
