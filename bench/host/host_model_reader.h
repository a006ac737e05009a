// Reading a host model file: TOML written by hand (docs/host-model-file.md).
// Every error is one line naming the file, the line and the field:
//   "flaps.toml:9: system[1].variable[2].range: an empty range (5 above 2)"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

#include "host/host_model.h"
#include "support/result.h"

namespace gb::host {

// A model file is short; one past this is refused unread.
inline constexpr size_t kMaxModelFileBytes = 256 * 1024;
// Bounds on what one file may declare, so that a model costs little to hold.
inline constexpr size_t kMaxModelSystems = 256;
inline constexpr size_t kMaxModelEntries = 4096;  // variables, and events, in one file
inline constexpr size_t kMaxModelText = 256;      // a name, unit or description, in bytes

// `name` is the file's path as messages give it.
Result<HostModel> parseHostModel(std::string_view text, const std::string& name);
Result<HostModel> readHostModel(const std::string& path);

// The built-in model with each of `files` merged over it, in order (a later
// file's system, variable or event replaces an earlier one's).
Result<std::shared_ptr<const HostModel>> hostModelWith(const std::vector<std::string>& files);

}  // namespace gb::host
