/*
 * Finds the running program's folder through the /proc/self/exe link, then derives sibling
 * programs and the shipped module from it. Each lookup passes programFolder's error on unchanged.
 */
#include "support/program_location.h"

#include <system_error>

#include "quandel_install_layout.h"

namespace gb {

namespace fs = std::filesystem;

Result<fs::path> programFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return Error{"cannot find this program's folder: /proc/self/exe: " + ec.message()};
  return self.parent_path();
}

Result<fs::path> siblingProgram(std::string_view name) {
  Result<fs::path> folder = programFolder();
  if (!folder) return folder.error();
  return *folder / name;
}

Result<fs::path> shippedModuleFor(const fs::path& folder) {
  // The installed layout is tried before the build folder's; lexically_normal folds the joined
  // path's . and .. steps without touching the disk.
  const fs::path candidates[] = {
      (folder / QUANDEL_DATA_DIR_FROM_PROGRAMS / QUANDEL_MODULE_FILE_NAME).lexically_normal(),
      folder / QUANDEL_MODULE_FILE_NAME,
  };
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    // An error from is_regular_file counts as no file, and the next candidate is tried.
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return Error{"no " QUANDEL_MODULE_FILE_NAME " installed with this program: looked for " + candidates[0].string() +
               " and " + candidates[1].string()};
}

Result<fs::path> shippedModule() {
  Result<fs::path> folder = programFolder();
  if (!folder) return folder.error();
  return shippedModuleFor(*folder);
}

}  // namespace gb
