// One scenario script run on a freshly loaded module, as `play` and `test`
// run it: the script read (bounded) and parsed, the module started, the
// steps run with their named frames written and their golden frames judged.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "machine/engine.h"
#include "support/result.h"

namespace gb::cli {

struct ScenarioRunOptions {
  std::string module;
  std::string script;
  std::string frameDir = ".";  // `frame NAME` writes here; golden evidence too
  std::string goldenDir;       // empty: beside the script, named after it
  bool updateGolden = false;
  std::size_t tolerance = 0;
  int scale = 1;
  bool instant = false;
  bool watchWrites = false;
  std::string animation;  // when set, every composed frame into this animated WebP
  machine::EngineKind engine = machine::EngineKind::Unicorn;
  // When set, asked at every frame and after every step whether the run may
  // go on; an error (a time limit, an interruption) stops it with that error.
  std::function<Status()> keepGoing;
};

struct ScenarioRunReport {
  Status status = Ok{};
  std::size_t steps = 0;
  std::vector<std::string> goldenNotes;  // what --update-golden changed
  std::string writeReport;               // --watch-writes: the module's stores into its image
};

Result<std::string> readScenarioScript(const std::string& path);

// Prints the event log of the run to `out`; the rest is in the report.
ScenarioRunReport runScenarioScript(const ScenarioRunOptions& options, std::ostream& out);

}  // namespace gb::cli
