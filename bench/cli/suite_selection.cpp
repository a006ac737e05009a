/*
 * Picks the scenarios one `test` run takes. It compiles --grep and --grep-invert as ECMAScript
 * expressions and keeps, in listing order, the scripts that match the first and not the second. It
 * then cuts out the --shard part with integer arithmetic on the filtered count. Bad patterns and
 * bad shard texts come back as usage errors that name their option.
 */
#include "cli/suite_selection.h"

#include <charconv>
#include <regex>

#include "cli/scenario_listing.h"
#include "support/terminal_text.h"

namespace gb::cli {

namespace {

Result<std::regex> compile(const std::string& option, const std::string& pattern) {
  try {
    // A malformed pattern throws regex_error, which is caught and turned into a usage error
    // carrying the library's own explanation.
    return std::regex(pattern, std::regex::ECMAScript);
  } catch (const std::regex_error& e) {
    return usageError(option + " " + visibleText(pattern) + ": not a regular expression (" + e.what() + ")");
  }
}

bool readCount(std::string_view text, std::size_t& value) {
  // The whole text must be consumed. "2x" stops early and "" reads nothing, so both fail, as do a
  // leading space, a minus sign and a value too large for size_t.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

}  // namespace

Result<Shard> parseShard(const std::string& text) {
  const std::size_t slash = text.find('/');
  Shard shard;
  if (slash == std::string::npos || !readCount(std::string_view(text).substr(0, slash), shard.index) ||
      !readCount(std::string_view(text).substr(slash + 1), shard.count) || shard.count == 0 ||
      shard.count > kMaxScenarios || shard.index == 0 || shard.index > shard.count)
    return usageError("--shard " + visibleText(text) + ": expected I/N, shard I of N, with 1 <= I <= N <= " +
                      std::to_string(kMaxScenarios) + ", e.g. 2/3");
  return shard;
}

std::pair<std::size_t, std::size_t> shardRange(std::size_t count, const Shard& shard) {
  // Each bound is floor(count * i / N), so consecutive shards meet exactly and their sizes differ
  // by at most one. For example, 10 scripts with shard 2/3 give [10*1/3, 10*2/3) = [3, 6).
  return {count * (shard.index - 1) / shard.count, count * shard.index / shard.count};
}

Result<std::vector<std::string>> selectScenarios(const TestOptions& options, const std::vector<std::string>& scripts) {
  std::vector<std::string> chosen;
  std::optional<std::regex> grep, invert;
  if (!options.grep.empty()) {
    Result<std::regex> compiled = compile("--grep", options.grep);
    if (!compiled) return compiled.error();
    grep = std::move(*compiled);
  }
  if (!options.grepInvert.empty()) {
    Result<std::regex> compiled = compile("--grep-invert", options.grepInvert);
    if (!compiled) return compiled.error();
    invert = std::move(*compiled);
  }
  Shard shard;
  if (!options.shard.empty()) {
    Result<Shard> parsed = parseShard(options.shard);
    if (!parsed) return parsed.error();
    shard = *parsed;
  }
  for (const std::string& script : scripts)
    if ((!grep || std::regex_search(script, *grep)) && (!invert || !std::regex_search(script, *invert)))
      chosen.push_back(script);
  // An empty filter result is an error only when there were scripts to filter; a shard left empty
  // by the range below is not an error.
  if (chosen.empty() && !scripts.empty())
    return Error{"no scenario's path matches" + (grep ? " --grep " + visibleText(options.grep) : std::string()) +
                 (grep && invert ? " and not" : "") +
                 (invert ? " --grep-invert " + visibleText(options.grepInvert) : std::string()) + " (of " +
                 std::to_string(scripts.size()) + ")"};
  const auto [first, last] = shardRange(chosen.size(), shard);
  return std::vector<std::string>(chosen.begin() + std::ptrdiff_t(first), chosen.begin() + std::ptrdiff_t(last));
}

}  // namespace gb::cli
