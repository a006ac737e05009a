/*
 * Turns paths into comparable places and uses them to keep a scenario's output folder apart from
 * its golden folder. place makes a path absolute, resolves the links of its existing parts and
 * normalises it. samePlace and PlaceFinder::of both compare through place, and PlaceFinder caches
 * the place of each parent folder.
 */
#include "cli/output_paths.h"

#include <filesystem>

#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

namespace {

fs::path place(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  // If absolute fails, the path is kept as spelt and still goes through the steps below.
  if (ec) p = path;
  fs::path resolved = fs::weakly_canonical(p, ec);
  if (!ec) p = resolved;
  p = p.lexically_normal();
  // lexically_normal keeps a trailing separator as an empty filename. Dropping it makes "out/" and
  // "out" one place.
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();  // "out/" is "out"
  return p;
}

}  // namespace

Result<std::string> scenarioName(const std::string& script) {
  const std::string name = fs::path(script).stem().string();
  if (name.empty() || name == "." || name == "..")
    return Error{script + ": a script's name without its extension names its golden and output folders; '" +
                 name + "' would name no folder of its own (rename the script)"};
  return name;
}

std::string PlaceFinder::of(const std::string& path) {
  fs::path p(path);
  if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();  // "out/" is "out"
  std::error_code ec;
  // A link at the end leads elsewhere; "." and ".." are no names of their own.
  if (p.filename() == "." || p.filename() == ".." || fs::is_symlink(fs::symlink_status(p, ec)))
    return place(path).string();
  const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
  // Only the parent folder's place is cached, and the last name is appended unresolved. That is
  // why a link in the last position is resolved whole above.
  auto [found, fresh] = folders_.try_emplace(folder);
  if (fresh) found->second = place(folder).string();
  return (fs::path(found->second) / p.filename()).string();
}

bool samePlace(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Paths naming one existing file match even when spelt differently. If either path is missing or
  // the check fails, the resolved spellings are compared instead.
  if (fs::equivalent(a, b, ec) && !ec) return true;
  return place(a) == place(b);
}

Status checkScenarioFolders(const std::string& outputDir, const std::string& goldenDir) {
  if (Status s = checkOutputFolder(outputDir); !s) return s;
  if (samePlace(outputDir, goldenDir))
    return Error{outputDir + ": the output folder is the golden folder; choose another with -o"};
  return Ok{};
}

}  // namespace gb::cli
