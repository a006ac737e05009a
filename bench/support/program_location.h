// This program's own location, and the programs and files installed around
// it. An installed tree keeps the programs in bin/ and the module in
// share/quandel/; the build folder keeps them side by side. No absolute path
// of the build or of the install prefix is compiled in, so a tree works
// wherever it is put.
#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace gb {

// The folder of the running program, from /proc/self/exe (links resolved).
Result<std::filesystem::path> programFolder();

// The program `name` in the running program's folder (gaugebench-view
// beside gaugebench).
Result<std::filesystem::path> siblingProgram(std::string_view name);

// The module that ships with the programs in `folder`: in an installed tree
// folder/../share/quandel/quandel.gau, in the build folder folder/quandel.gau.
// The first of the two that is a file; an error naming both otherwise.
Result<std::filesystem::path> shippedModuleFor(const std::filesystem::path& folder);

// shippedModuleFor(programFolder()).
Result<std::filesystem::path> shippedModule();

}  // namespace gb
