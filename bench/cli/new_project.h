// `gaugebench new NAME [DIR]`: writes a gauge project that builds, renders and
// tests with the installed gaugebench package, from the template built into
// the program (kit/template/), NAME put wherever the template says @NAME@.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "support/embedded_file.h"
#include "support/result.h"

namespace CLI {
class App;
}

namespace gb::cli {

struct NewOptions {
  std::string name;
  std::string folder;  // empty: ./NAME
};

// The longest gauge name taken: it names a namespace, a CMake project and files.
inline constexpr std::size_t kMaxGaugeNameLength = 64;

// Why `name` cannot name a gauge (not a C++ identifier, a keyword, too
// long), or nothing when it can.
Status checkGaugeName(std::string_view name);

// Writes `files` (the template) into `folder` with @NAME@ replaced by `name`
// in every file but the pictures. The folder must be missing or empty; the
// files are written into a temporary folder beside it that is renamed into
// place once complete, so a failure leaves nothing behind.
Status writeProject(std::string_view name, const std::string& folder,
                    std::span<const support::EmbeddedFile> files);

// The "new" command and its options, added to `app`.
CLI::App* addNewCommand(CLI::App& app, NewOptions& options);
int runNew(const NewOptions& options, std::ostream& out, std::ostream& err);

}  // namespace gb::cli
