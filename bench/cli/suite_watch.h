// `test --watch`: the scenarios run again whenever what they read changes.
// Each round lists the folders named and plans afresh, so that a scenario
// added is run and one deleted is no longer counted. What is watched is
// what a run reads (the module, its symbols, the scripts, the golden
// pictures directly in their folders), never a folder's own stamp: the
// plan refuses every output that is an input, lies in a golden folder or
// would be a scenario, so a run's own writes never start another.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/interruption.h"
#include "support/file_stamp.h"

namespace gb::cli {

// The files a run of the scenarios reads, listed now.
std::vector<std::string> watchedFiles(const TestOptions& options);

// One round: planned afresh, run quietly, then one line on `progress`
// ("run 3: 1 passed, 1 failed (0.412 s); first failure: ...") and the
// reports rewritten. A plan refused is the round's line; in the first
// round it ends the watch instead, with the exit status returned.
std::optional<int> watchRound(const TestOptions& options, std::size_t round, const InterruptionWatch& interruption,
                              std::ostream& progress, std::ostream& err);

// The line a watch starts with: what it watches.
std::string watchingLine(const TestOptions& options);

// The files whose stamps differ between two looks, appeared and vanished
// ones too, by path.
std::vector<std::string> changedFiles(const FileStamps& before, const FileStamps& after);

// Rounds until a signal, each after the first preceded by the files that
// changed; the exit status.
int watchSuite(const TestOptions& options, std::ostream& progress, std::ostream& err);

}  // namespace gb::cli
