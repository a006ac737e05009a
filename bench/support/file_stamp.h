// Watching files for change by polling their stamps: a file's modification
// time, size and inode (a rebuild or an edit changes at least one of them).
// The viewer's hot reload and `test --watch` both decide here when a change
// has settled enough to act on.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gb {

struct FileStamp {
  bool exists = false;
  int64_t modifiedNs = 0;
  uint64_t size = 0;
  uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` now; `exists` is false when it cannot be read.
FileStamp stampOf(const std::string& path);

// The stamps of several files at once, by path: a set of files changes when
// one of them does, or one appears or vanishes.
using FileStamps = std::map<std::string, FileStamp>;
FileStamps stampsOf(const std::vector<std::string>& paths);

// Decides when a change is ready to act on: the new stamp must hold for two
// looks in a row, so a file still being written is not read half done.
// `Stamp` is a FileStamp (one file; while it is missing, nothing changes) or
// FileStamps (a set of files, where a vanished file is a change like any).
template <class Stamp>
class SettledChange {
 public:
  // The stamp of what was (or failed to be) loaded or run.
  void loaded(const Stamp& stamp) {
    current_ = stamp;
    pending_ = stamp;
  }
  // True when the stamp has changed and stayed the same since the last look.
  bool shouldReload(const Stamp& now) {
    if (!present(now) || now == current_) {
      pending_ = current_;
      return false;
    }
    if (now != pending_) {
      pending_ = now;
      return false;
    }
    return true;
  }

 private:
  static bool present(const FileStamp& stamp) { return stamp.exists; }
  static bool present(const FileStamps&) { return true; }
  Stamp current_{};
  Stamp pending_{};
};

// One file, as the viewer watches its module: a vanished file keeps the
// module that is loaded; it reloads when the file comes back.
using ReloadWatch = SettledChange<FileStamp>;

}  // namespace gb
