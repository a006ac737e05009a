/*
 * Registers the golden-accepting options of `test` and `play` and the large-suite options of
 * `test` with CLI11, storing the parsed values directly in the option structs. After parsing, it
 * checks whether the -j value can be honoured with the engines chosen.
 */
#include "cli/suite_options.h"

#include "cli/help_format.h"
#include "machine/engine_choice.h"

namespace gb::cli {

void addAcceptOptions(CLI::App& command, PlayOptions& options) {
  // --accept collects SCENARIO:FRAME entries, and the comma delimiter lets one occurrence carry
  // several: "a:3,b:7" gives two entries.
  command
      .add_option("--accept", options.accept,
                  "Store the frame of `expect frame FRAME` in SCENARIO (its script's name without .txt) as the new "
                  "golden picture when it differs, and leave every other golden as it is; several may be given "
                  "comma-separated too")
      ->type_name("SCENARIO:FRAME")
      ->delimiter(',');
  command.add_flag("--accept-failed", options.acceptFailed,
                   "Store the frames of the `expect frame` steps that fail as their new golden pictures, and leave "
                   "those that pass");
}

void addLargeSuiteOptions(CLI::App& test, TestOptions& options) {
  test.add_option("--grep", options.grep,
                  "Run only the scenarios whose script path matches REGEX (ECMAScript, anywhere in the path)")
      ->type_name("REGEX");
  test.add_option("--grep-invert", options.grepInvert, "Leave out the scenarios whose script path matches REGEX")
      ->type_name("REGEX");
  test.add_option("--shard", options.shard,
                  "Run the Ith of N equal, consecutive parts of the scenarios (after --grep), for spreading a suite "
                  "over N machines; each writes its own --junit file")
      ->type_name("I/N");
  // N is checked against helpRange(1, 64) while parsing, and the default of 1 runs the scenarios
  // one after another.
  test.add_option("-j,--jobs", options.jobs,
                  "Run N scenarios at a time, each on its own module; lines and reports keep the scenarios' order "
                  "(the emulator only: the native engine runs one at a time)")
      ->type_name("N")
      ->check(helpRange(1L, 64L))
      ->default_val(1);
}

std::optional<std::string> parallelRefusal(const TestOptions& options) {
  // A single job cannot conflict with any engine, so only -j above 1 is examined.
  if (options.jobs <= 1) return std::nullopt;
  // A native engine among those the --engine choice names refuses the whole run, even when the
  // other engines in that choice could run in parallel.
  for (machine::EngineKind kind : machine::enginesOf(options.play.engine))
    if (kind == machine::EngineKind::Native)
      return "-j " + std::to_string(options.jobs) +
             ": the native engine maps the module at fixed addresses and keeps process-wide state, so it runs one "
             "scenario at a time; use --engine unicorn or -j 1";
  return std::nullopt;
}

}  // namespace gb::cli
