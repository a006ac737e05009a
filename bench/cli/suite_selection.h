// Which of a listing's scenarios one run of `test` takes: those whose script
// path matches --grep and not --grep-invert, then the Ith of N consecutive
// parts of them for --shard I/N. The split depends on the listing alone, so
// N machines given shards 1/N to N/N run every scenario exactly once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/result.h"

namespace gb::cli {

struct Shard {
  std::size_t index = 1;  // 1-based
  std::size_t count = 1;
};

// "2/3"; bad usage unless 1 <= I <= N <= 10000.
Result<Shard> parseShard(const std::string& text);

// The part of `count` items shard `shard` takes: [first, last).
std::pair<std::size_t, std::size_t> shardRange(std::size_t count, const Shard& shard);

// The scripts the options select, in their order. A regular expression
// that does not compile is bad usage; --grep that matches nothing is a
// failure (a shard may be empty).
Result<std::vector<std::string>> selectScenarios(const TestOptions& options, const std::vector<std::string>& scripts);

}  // namespace gb::cli
