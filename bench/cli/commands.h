// The gaugebench commands, each callable with its options and two streams.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "machine/engine.h"
#include "machine/engine_choice.h"
#include "support/view_port.h"

namespace gb::cli {

class RunProbes;  // cli/run_probes.h

struct InspectOptions {
  std::string path;
  bool json = false;
  std::string bitmapDir;  // when set, also write every bitmap as a PNG there
  std::string symbols;  // --symbols: an unstripped image of the module (empty: MODULE.sym if there)
  std::vector<std::string> hostModels;  // --host-model: over the built-in model, in order
};

struct RenderOptions {
  std::string path;
  std::vector<std::string> sets;  // "TOKEN=VALUE"
  int scale = 1;
  bool areas = false;
  bool overflow = false;
  int frames = 1;
  std::string output;
  bool watchWrites = false;  // list the module's stores into its own image
  machine::EngineKind engine = machine::EngineKind::Unicorn;
  std::string symbols;  // --symbols: an unstripped image of the module (empty: MODULE.sym if there)
  std::vector<std::string> hostModels;  // --host-model: over the built-in model, in order
};

// Where `play` and `test` write frames and failure pictures unless told
// otherwise: a folder of their own, never the current one, where golden
// folders lie beside their scripts.
inline constexpr const char* kDefaultResultsFolder = "gaugebench-results";

struct PlayOptions {
  std::string path;
  std::string script;
  std::string frameDir = kDefaultResultsFolder;
  std::string goldenDir;  // empty: beside the script, named after it
  bool updateGolden = false;
  std::vector<std::string> accept;  // --accept SCENARIO:FRAME: store only these goldens
  bool acceptFailed = false;        // --accept-failed: store only the goldens of frames that fail
  std::size_t tolerance = 0;
  std::string animation;  // when set, every composed frame into this animated WebP
  int scale = 1;
  bool instant = false;
  bool watchWrites = false;  // list the module's stores into its own image
  machine::EngineChoice engine;  // --engine both: a mirror session runs in lockstep
  std::string symbols;  // --symbols: an unstripped image of the module (empty: MODULE.sym if there)
  // --host-model: over the built-in model, in order, after those the script
  // names (and, for test, its folder's host-model.toml).
  std::vector<std::string> hostModels;
  std::string gdb;       // --gdb [HOST:]PORT: wait for gdb before the module's first call
  std::string coverage;  // --coverage FILE: an lcov tracefile of what the run reached
  // Set by the command when --gdb or --coverage is given: attached to each session's engine.
  std::shared_ptr<RunProbes> probes;
};

// How long one scenario of `test` may run, in seconds of wall-clock time,
// unless told otherwise: far beyond what the longest legal script needs.
inline constexpr double kDefaultScenarioTimeout = 600.0;

// `play`'s options apply to every scenario; `script` and `animation` are unused.
struct TestOptions {
  PlayOptions play;
  std::vector<std::string> scripts;  // files and folders of *.txt scenarios
  std::string junit;                 // when set, a JUnit XML report there ("-": standard output)
  double timeout = kDefaultScenarioTimeout;  // per scenario; 0: none
  std::string report;        // when set, the HTML report into this folder
  std::string animationDir;  // when set, DIR/<script name>.webp of each scenario's frames
  bool removeObsolete = false;  // remove golden pictures no step names (from a scenario's own folder)
  bool watch = false;  // run again whenever the module, a script or a golden picture changes
  // Large suites: the scenarios whose paths match `grep` (an ECMAScript
  // regular expression, searched) and not `grepInvert`; of those, shard
  // I of N ("I/N", empty: all); `jobs` of them at a time.
  std::string grep, grepInvert;
  std::string shard;
  unsigned jobs = 1;
};

struct ViewOptions {
  std::string path;
  int port = kDefaultViewPort;  // 0: any free port
  bool open = false;
  machine::EngineKind engine = machine::EngineKind::Unicorn;
  std::string symbols;  // --symbols: an unstripped image of the module (empty: MODULE.sym if there)
  std::vector<std::string> hostModels;  // --host-model: over the built-in model, in order
  std::string gdb;  // --gdb [HOST:]PORT: wait for gdb before the module's first call
};

int runInspect(const InspectOptions& options, std::ostream& out, std::ostream& err);
int runRender(const RenderOptions& options, std::ostream& out, std::ostream& err);
int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);
int runTest(const TestOptions& options, std::ostream& out, std::ostream& err);

}  // namespace gb::cli
