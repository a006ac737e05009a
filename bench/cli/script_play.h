// A script file played on a freshly loaded module, as `play` and `test`
// play it (on one engine or two in lockstep): the script read (bounded) and
// parsed, the module opened, the steps run by the scenario runner with their
// named frames written, their golden frames judged and their log printed.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/golden_frames.h"
#include "machine/engine.h"
#include "machine/image_write_summary.h"
#include "support/result.h"

namespace gb::cli {

struct ScriptPlayOptions {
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
  // A run longer than the animation's cap, or one that composed no frame:
  // a note and no animation rather than a failure (test writes animations
  // as evidence of a run, play as the output asked for).
  bool animationIsEvidence = false;
  // When set, the report's pictures of every `expect frame` go here.
  std::string pictureDir;
  // Keep each step's script line, log and time in the report's `trace`.
  bool trace = false;
  machine::EngineKind engine = machine::EngineKind::Unicorn;
  // Lockstep: a second session on this engine runs every step too.
  std::optional<machine::EngineKind> mirror;
  std::string symbols;  // empty: MODULE.sym beside the module, if there
  // When set, asked at every frame whether the run may go on; an error (a
  // time limit, an interruption) stops it with that error.
  std::function<Status()> keepGoing;
};

// One step as it ran: for the HTML report's timeline.
struct StepTrace {
  std::size_t line = 0;
  std::string text;               // the step as written
  std::vector<std::string> log;   // the log lines it produced, as play prints them
  std::size_t logLinesLeftOut = 0;  // past the bound on a step's lines
  double seconds = 0.0;           // wall-clock time it took
};

// The most log lines one step keeps for the report: an hour of frames
// cannot fill memory.
inline constexpr std::size_t kMaxTracedLogLines = 200;

struct ScriptPlayReport {
  Status status = Ok{};
  bool badUsage = false;  // refused before running: an output named on the command line is an input
  std::size_t steps = 0;
  std::size_t callsCompared = 0;      // lockstep: module calls that agreed
  std::optional<std::string> divergence;  // lockstep: where the engines parted
  std::vector<std::string> goldenNotes;  // what --update-golden changed
  std::optional<machine::ImageWriteSummary> imageWrites;  // --watch-writes: the module's stores into its image
  std::vector<FrameCheck> checks;        // every `expect frame` judged
  bool parsed = false;                   // the script was read and parsed
  std::vector<std::string> expectedFrames;  // the names `expect frame` steps give, once each
  std::vector<StepTrace> trace;          // with options.trace
  std::string animationNote;             // evidence: why no animation was written
  bool animationWritten = false;
};

Result<std::string> readScriptFile(const std::string& path);
// Whether the script writes into its output folder: a `frame` step, or an
// `expect frame` step (whose failure leaves pictures there). A script that
// cannot be read or parsed writes nothing: its run fails first.
bool scriptWritesFrames(const std::string& path);

// Prints the event log of the run to `out` (each step, then what it did);
// the rest is in the report.
ScriptPlayReport playScript(const ScriptPlayOptions& options, std::ostream& out);

// How `play` (and `test`, for each script) runs a script with play's options.
ScriptPlayOptions scriptPlayOptions(const PlayOptions& play, const std::string& script, const std::string& frameDir,
                                      const std::string& goldenDir);

}  // namespace gb::cli
