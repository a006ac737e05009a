/*
 * Checks a planned run's paths against one another before anything runs. Inputs, including the
 * golden pictures found directly in each golden folder, are keyed by device and inode, so a link
 * or another name of an input is caught. Golden, listed and output folders are keyed by the place
 * PlaceFinder gives each path. Folders are checked first. Each file is then checked in turn
 * against the inputs, the golden folders, the listed folders, the output folders and the files
 * already seen, and the first breach comes back as the error.
 */
#include "cli/run_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <unordered_map>
#include <utility>

#include "cli/output_paths.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

namespace {

// The files a run reads, by device and inode: another name or a link to
// one of them is the same file.
class InputFiles {
 public:
  // A path that cannot be stat'ed, such as one not there yet, is left out. try_emplace keeps the
  // first name given for a file, so a later link to it never replaces that name in messages.
  void add(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) byFile_.try_emplace({info.st_dev, info.st_ino}, path);
  }
  // The input `path` is, or null.
  const std::string* find(const std::string& path) const {
    struct stat info {};
    // A path that does not exist yet cannot be an input.
    if (::stat(path.c_str(), &info) != 0) return nullptr;
    auto found = byFile_.find({info.st_dev, info.st_ino});
    return found == byFile_.end() ? nullptr : &found->second;
  }

 private:
  std::map<std::pair<dev_t, ino_t>, std::string> byFile_;
};

// The golden pictures directly in `folder`.
void addGoldenPictures(const std::string& folder, InputFiles& inputs) {
  std::error_code ec;
  // A folder that cannot be listed, or an error partway through, ends the loop quietly, and the
  // pictures not reached are then not inputs.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".png") inputs.add(it->path().string());
}

}  // namespace

Status checkRunPaths(const RunPaths& paths) {
  PlaceFinder places;
  InputFiles inputs;
  for (const std::string& input : paths.inputs) inputs.add(input);
  std::unordered_map<std::string, const RunPaths::GoldenFolder*> golden;
  for (const RunPaths::GoldenFolder& folder : paths.goldenFolders) {
    // Keyed by place, so two spellings of one folder meet; the first folder given for a place is
    // the one named in errors.
    golden.try_emplace(places.of(folder.path), &folder);
    addGoldenPictures(folder.path, inputs);
  }
  std::unordered_map<std::string, const std::string*> listed;
  for (const std::string& folder : paths.listedFolders) listed.try_emplace(places.of(folder), &folder);

  std::unordered_map<std::string, const RunPaths::Output*> folders;
  for (const RunPaths::Output& folder : paths.folders) {
    const std::string place = places.of(folder.path);
    // Only a folder output at the very place of a golden folder is refused here.
    if (auto found = golden.find(place); found != golden.end())
      return Error{folder.path + ": " + folder.what + " would write into the golden folder of " +
                   found->second->script + "; only --update-golden writes there"};
    folders.try_emplace(place, &folder);
  }
  std::unordered_map<std::string, const RunPaths::Output*> files;
  for (const RunPaths::Output& file : paths.files) {
    // Standard output is no file on disk, so it is never compared.
    if (file.path == kStandardOutput) continue;
    if (const std::string* input = inputs.find(file.path))
      return Error{file.path + ": is the input " + *input + " (the same file); refusing to overwrite it"};
    const std::string place = places.of(file.path);
    const std::string folder = fs::path(place).parent_path().string();
    for (const std::string& where : {folder, place})  // into a golden folder, or in its stead
      if (auto found = golden.find(where); found != golden.end())
        return Error{file.path + ": " + file.what + " would write into the golden folder of " +
                     found->second->script + "; only --update-golden writes there"};
    // The extension is compared as written, so only a lower-case .txt directly in a listed folder
    // counts.
    if (auto found = listed.find(folder); found != listed.end() && fs::path(place).extension() == ".txt")
      return Error{file.path + ": " + file.what + " would write a scenario of " + *found->second +
                   " (a *.txt file there is one)"};
    if (auto found = folders.find(place); found != folders.end())
      return Error{file.path + ": " + file.what + " would write a file where " + found->second->what +
                   " writes a folder"};
    auto [other, fresh] = files.try_emplace(place, &file);
    // One writer naming the same file twice (the same `what`) passes; only two different writers
    // clash.
    if (!fresh && other->second->what != file.what)
      return Error{file.path + ": both " + other->second->what + " and " + file.what + " would write it"};
  }
  return Ok{};
}

}  // namespace gb::cli
