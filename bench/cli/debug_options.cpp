/*
 * Declares --gdb on play, test and view and --coverage on play and test, binding both into each
 * command's option struct. addDebugOptions must run before parsing. debugOptionsRefused then reads
 * the filled structs, where an empty string means the option was not given. The coverage pairs it
 * returns let the caller refuse an empty FILE.
 */
#include "cli/debug_options.h"

#include <CLI/CLI.hpp>

#include "debug/gdb_connection.h"

namespace gb::cli {
namespace {

// gdb and coverage see the module's code through the emulator's probes.
bool probeable(const machine::EngineChoice& choice) {
  // With `both`, a single engine that lacks probing makes the whole choice unprobeable.
  for (machine::EngineKind kind : machine::enginesOf(choice))
    if (!machine::engineOffers(kind, machine::Capability::Probing)) return false;
  return true;
}

}  // namespace

std::vector<std::pair<CLI::Option*, const std::string*>> addDebugOptions(CLI::App& play, PlayOptions& playOptions,
                                                                        CLI::App& test, TestOptions& testOptions,
                                                                        CLI::App& view, ViewOptions& viewOptions) {
  const char* gdbHelp =
      "Wait for gdb on [HOST:]PORT (loopback unless HOST is given; port 0 takes a free one and prints it) before "
      "the module's first call, and let it stop, step and inspect the module's code (the emulator only; test: "
      "one scenario)";
  // --gdb is added to all three commands, but only the --coverage options are returned to the
  // caller.
  for (auto [command, gdb] : {std::pair{&play, &playOptions.gdb}, {&test, &testOptions.play.gdb}, {&view, &viewOptions.gdb}})
    command->add_option("--gdb", *gdb, gdbHelp)->type_name("[HOST:]PORT");
  std::vector<std::pair<CLI::Option*, const std::string*>> coverage;
  for (auto [command, file] : {std::pair{&play, &playOptions.coverage}, {&test, &testOptions.play.coverage}})
    coverage.emplace_back(command
                              ->add_option("--coverage", *file,
                                           "Write an lcov tracefile of the module's functions, lines and branches "
                                           "the run reached, merged over its scenarios, and print the three "
                                           "percentages (the emulator only; needs the symbol file with its source "
                                           "lines)")
                              ->type_name("FILE"),
                          file);
  return coverage;
}

std::optional<std::string> debugOptionsRefused(const PlayOptions& play, const TestOptions& test,
                                               const ViewOptions& view) {
  // play and test share PlayOptions, so one loop checks both. An unparsed command's empty strings
  // pass.
  for (const PlayOptions* options : {&play, &test.play}) {
    if (!options->gdb.empty() && !probeable(options->engine)) return "--gdb needs the emulator (--engine unicorn)";
    if (!options->coverage.empty() && !probeable(options->engine))
      return "--coverage needs the emulator (--engine unicorn)";
  }
  // view holds a bare EngineKind, so it is wrapped as a choice with std::nullopt as its second
  // member to reuse probeable.
  if (!view.gdb.empty() && !probeable({view.engine, std::nullopt})) return "--gdb needs the emulator (--engine unicorn)";
  // --watch runs the suite again and again: no one run to follow or count.
  if (test.watch && !test.play.gdb.empty()) return "--gdb follows one run; --watch makes many";
  if (test.watch && !test.play.coverage.empty()) return "--coverage counts one run; --watch makes many";
  // The endpoint syntax is checked last, so engine and --watch refusals take precedence. The first
  // malformed value, in play, test, view order, is reported.
  for (const std::string* gdb : {&play.gdb, &test.play.gdb, &view.gdb})
    if (!gdb->empty())
      if (Result<debug::GdbEndpoint> endpoint = debug::parseGdbEndpoint(*gdb); !endpoint)
        return endpoint.error().message;
  // Nothing refused; the commands may run.
  return std::nullopt;
}

}  // namespace gb::cli
