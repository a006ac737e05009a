/*
 * Implements the new command: checks the gauge name, fills the embedded template files with it,
 * writes them into a staging folder made beside the target, then renames that folder into place. A
 * failed write removes the staging folder and leaves the target untouched. The name replaces every
 * @NAME@ in files that are not PNGs; PNGs are copied byte for byte.
 */
#include "cli/new_project.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/exit_status.h"
#include "embedded/project_template.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

namespace {

// C++'s keywords and alternative tokens: none can name a namespace.
constexpr std::string_view kKeywords[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
    "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const", "consteval",
    "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return", "co_yield", "decltype",
    "default", "delete", "do", "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern",
    "false", "float", "for", "friend", "goto", "if", "inline", "int", "long", "mutable", "namespace",
    "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or", "or_eq", "private", "protected",
    "public", "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
    "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw",
    "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void",
    "volatile", "wchar_t", "while", "xor", "xor_eq"};

// ASCII letters and underscore only, with no locale, so any byte outside ASCII is rejected.
bool isIdentifierStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentifierChar(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }

// Copies text piece by piece, appending the name at each @NAME@. When find returns npos, found -
// at wraps but substr clamps the count, so the last append takes the rest of the text. E.g.
// "x@NAME@y" with flaps gives "xflapsy".
std::string withName(std::string_view text, std::string_view name) {
  constexpr std::string_view kPlaceholder = "@NAME@";
  std::string result;
  for (std::size_t at = 0;;) {
    std::size_t found = text.find(kPlaceholder, at);
    result.append(text.substr(at, found - at));
    if (found == std::string_view::npos) return result;
    result.append(name);
    at = found + kPlaceholder.size();
  }
}

// Only a .png suffix counts; such files skip name substitution.
bool isPicture(std::string_view path) { return path.ends_with(".png"); }

// The folder's parent must exist; the folder itself must be missing or an empty folder.
Status checkTargetFolder(const fs::path& folder) {
  std::error_code ec;
  // symlink_status does not follow links, so a link at the target counts as existing and not a
  // folder, and is refused.
  fs::file_status status = fs::symlink_status(folder, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status))
      return usageError(folder.string() + ": exists and is not a folder");
    // An error reading the folder also refuses it.
    if (!fs::is_empty(folder, ec) || ec)
      return usageError(folder.string() + ": the folder is not empty; give a new or empty one");
  }
  // A bare name like flaps has an empty parent, which is checked as the current folder.
  fs::path parent = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
  if (!fs::is_directory(parent, ec))
    return usageError(parent.string() + ": no such folder (the project's folder is made in an existing one)");
  return Ok{};
}

}  // namespace

// Checks run in order and the first failure is reported: empty, too long, not an identifier,
// keyword, then reserved spelling. E.g. _Foo passes the identifier check but fails the last one.
Status checkGaugeName(std::string_view name) {
  const std::string quoted = "'" + std::string(name) + "'";
  if (name.empty()) return usageError("the gauge's name is empty");
  if (name.size() > kMaxGaugeNameLength)
    return usageError("the gauge's name is longer than " + std::to_string(kMaxGaugeNameLength) + " characters");
  if (!isIdentifierStart(name.front()) || !std::all_of(name.begin(), name.end(), isIdentifierChar))
    return usageError(quoted + " is not an identifier (letters, digits and '_', not starting with a digit): it "
                      "names the gauge's namespace, CMake project and module");
  if (std::ranges::find(kKeywords, name) != std::end(kKeywords))
    return usageError(quoted + " is a C++ keyword and cannot name the gauge's namespace");
  if (name.starts_with("__") || (name.size() > 1 && name[0] == '_' && name[1] >= 'A' && name[1] <= 'Z'))
    return usageError(quoted + " is reserved to the compiler (it starts with '__' or '_' and a capital)");
  return Ok{};
}

Status writeProject(std::string_view name, const std::string& folder,
                    std::span<const support::EmbeddedFile> files) {
  const fs::path target(folder);
  if (Status checked = checkTargetFolder(target); !checked) return checked;

  // The temporary folder beside the target, on the same file system.
  fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern lives in a writable std::string;
  // e.g. target flaps gives ./.flaps.new- plus six characters.
  std::string pattern = (parent / ("." + target.filename().string() + ".new-XXXXXX")).string();
  if (!mkdtemp(pattern.data()))
    return Error{parent.string() + ": cannot make a temporary folder: " + std::strerror(errno)};
  const fs::path staging(pattern);
  // Every error after the staging folder exists goes through fail, which removes the folder and
  // its contents and ignores any error in doing so.
  auto fail = [&](Error error) {
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return error;
  };

  for (const support::EmbeddedFile& file : files) {
    // Template names may include subfolders; their folders are made under staging first.
    fs::path path = staging / fs::path(std::string(file.name));
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) return fail(Error{path.parent_path().string() + ": cannot make the folder: " + ec.message()});
    std::string bytes = isPicture(file.name) ? std::string(file.bytes) : withName(file.bytes, name);
    if (Status written = writeOutputFile(path.string(), bytes); !written) return fail(written.error());
  }
  // mkdtemp's folder is private; the project's is an ordinary one.
  std::error_code ec;
  // The owner gets full access, and group and others can read and enter.
  fs::permissions(staging, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec, ec);
  // rename(2) replaces an empty folder, and refuses one that filled up meanwhile.
  fs::rename(staging, target, ec);
  // If the rename fails, the staging folder is removed and the target stays as it was.
  if (ec) return fail(Error{folder + ": cannot move the project into place: " + ec.message()});
  return Ok{};
}

CLI::App* addNewCommand(CLI::App& app, NewOptions& options) {
  CLI::App* command = app.add_subcommand(
      "new", "Write a gauge project that builds with the installed gaugebench package: its records and "
             "routines, bitmaps made at build time, a host model and a scenario that ctest runs");
  command->add_option("NAME", options.name, "The gauge's name: a C++ identifier, e.g. flaps")->required();
  command->add_option("DIR", options.folder, "The project's folder, missing or empty (default: ./NAME)");
  return command;
}

int runNew(const NewOptions& options, std::ostream& out, std::ostream& err) {
  if (Status name = checkGaugeName(options.name); !name) return reportError(err, name.error());
  // Without DIR the project goes into a folder named after the gauge, relative to the current
  // folder.
  const std::string folder = options.folder.empty() ? options.name : options.folder;
  if (Status written = writeProject(options.name, folder, kProjectTemplate); !written)
    return reportError(err, written.error());
  // The commands echo the folder as given, so a relative one works from the current folder.
  out << "Wrote the gauge project " << options.name << " in " << folder << "/ (" << kProjectTemplate.size()
      << " files). Build and test it with:\n"
      << "  cmake -S " << folder << " -B " << folder << "/build\n"
      << "  cmake --build " << folder << "/build\n"
      << "  ctest --test-dir " << folder << "/build\n"
      << "See " << folder << "/README.md.\n";
  return 0;
}

}  // namespace gb::cli
