/*
 * Parses gaugebench_stats's command line into Settings and leaves Google Benchmark's flags for the
 * caller. takeSettings runs first: it rejects empty option values, parses this program's options
 * with CLI11 while allowing extras, then rewrites argv to hold the program name and the unparsed
 * arguments. After benchmark::Initialize consumes its own flags, refuseUnknownArguments rejects
 * whatever is left. findDefaults then fills in the module and gaugebench paths not given. kHelp is
 * the text printed for --help.
 */
#include "stats/stats_settings.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <optional>

#include "machine/engine_choice.h"
#include "support/command_line.h"
#include "support/program_location.h"

namespace gb::stats {

// One usage line, which help2man takes whole as the man page's synopsis; no
// line over 80 columns.
const char* const kHelp =
    "Usage: gaugebench_stats [OPTION]... [--benchmark_FLAG=VALUE]...\n"
    "\n"
    "Prints its figures in one run, under three headings:\n"
    "\n"
    "  About your module: the instructions each of its routines executes per call\n"
    "  (counted by the emulator inside the module's image, host services left out)\n"
    "  and its size part by part. For quandel.gau, recognised by its records and not\n"
    "  its file name, each count stands beside a hand-counted minimum and the size\n"
    "  beside a goal; these are quandel.gau's own goals. Any other module gets its\n"
    "  counts and size without minimums or goals.\n"
    "\n"
    "  The bench's own speed: how fast gaugebench runs your module (one module\n"
    "  call, the host's work per frame, a frame against its composition alone, a\n"
    "  click), in microseconds, timed with Google Benchmark and in alternating\n"
    "  batches; then its cold starts in milliseconds: `gaugebench --version`,\n"
    "  `inspect` and `render`, each run as a new process, one of each in turn.\n"
    "\n"
    "  The bench's goals: gaugebench's own, not your module's, one per line, each\n"
    "  line saying \"bench goal\". They are set on quandel.gau's workload, so only a\n"
    "  run on quandel.gau is judged against them (met or MISSED); for any other\n"
    "  module they are listed without a verdict.\n"
    "\n"
    "Options:\n"
    "  --module=FILE      the module to measure (default: the quandel.gau installed\n"
    "                     with this program, PREFIX/share/quandel/quandel.gau, or the\n"
    "                     one beside it in the build folder)\n"
    "  --gaugebench=FILE  the gaugebench whose cold starts are timed (default: the\n"
    "                     one beside this program)\n"
    "  --symbols=FILE     name the routines of a module other than quandel.gau from\n"
    "                     FILE, an unstripped image of the same link (default:\n"
    "                     MODULE.sym beside the module when there is one; else\n"
    "                     module+offset)\n"
    "  --host-model=FILE  add the host model FILE (TOML: the variables and key\n"
    "                     events of the host's systems) to the built-in one, or\n"
    "                     replace its systems; may be given again\n"
    "  --cold-runs=N      how many times each of the three commands runs as a new\n"
    "                     process for its cold start; the medians are shown\n"
    "                     (default 21)\n"
    "  --engine=ENGINE    what runs the module for the timings: unicorn (the\n"
    "                     emulator, the default) or native (the processor itself; for\n"
    "                     modules you trust). Both print the median cost of one\n"
    "                     module call, the host's own work per frame (a frame minus\n"
    "                     its composition) and a frame against its composition;\n"
    "                     native also prints `native engine: frame F us,\n"
    "                     composition C us, ratio R`\n"
    "  --help             print this help\n"
    "  --version          print the program's name and version\n"
    "\n"
    "Google Benchmark's own flags pass through, e.g. --benchmark_filter=REGEX (which\n"
    "timings run), --benchmark_min_time=SECONDS, --benchmark_repetitions=N.\n"
    "--benchmark_format=json or csv prints the timings in that form where the table\n"
    "stands, between this program's own text; --benchmark_out=FILE\n"
    "--benchmark_out_format=json writes them alone to FILE. The table is coloured\n"
    "only when standard output is a terminal (and NO_COLOR is not set), unless\n"
    "--benchmark_color=true or false says otherwise. The Google Benchmark that Debian\n"
    "ships is built without NDEBUG and would warn \"Library was built as DEBUG\": that\n"
    "concerns the library's own bookkeeping around the timed loop, not the code it\n"
    "times, which this program builds optimised; the warning is left out of the\n"
    "machine summary.\n"
    "\n"
    "Exit status:\n"
    "  0 when every figure was measured (a missed goal is reported, not failed), 1\n"
    "  when the module or gaugebench cannot be measured, 2 for bad usage.\n";

// Returns false with the reason on stderr for an empty option value or any parse or validation
// error. On success, kept holds the unrecognised arguments in their order, and argc and argv are
// rewritten to match.
bool takeSettings(int& argc, char** argv, Settings& settings, std::vector<std::string>& kept) {
  // Checked before CLI11 sees the arguments, over argv without the program name.
  if (std::optional<std::string> empty = findEmptyOptionValue(std::vector<std::string>(argv + 1, argv + argc))) {
    std::cerr << "gaugebench_stats: " << *empty << "\n";
    return false;
  }
  CLI::App app{"gaugebench_stats"};
  app.set_help_flag();  // --help prints kHelp, written for people and for the man page
  app.allow_extras();
  // With CLI11's own help flag removed, -h and --help only set settings.help, and the caller
  // prints kHelp.
  app.add_flag("-h,--help", settings.help);
  app.add_flag("--version", settings.version);
  // A non-empty message fails the check; --module= with nothing after it, for example, is refused
  // with "needs a FILE".
  auto needsFile = [](const std::string& value) { return value.empty() ? std::string("needs a FILE") : std::string(); };
  app.add_option("--module", settings.module)->check(needsFile);
  app.add_option("--gaugebench", settings.gaugebench)->check(needsFile);
  app.add_option("--symbols", settings.symbols)->check(needsFile);
  // allow_extra_args(false) makes each --host-model take exactly one FILE, so several files come
  // from repeating the option and are collected in order.
  app.add_option("--host-model", settings.hostModels)->check(needsFile)->allow_extra_args(false);
  // --cold-runs must be between 1 and 1000000, so 0 is refused.
  app.add_option("--cold-runs", settings.coldRuns)->check(CLI::Range(1, 1'000'000));
  app.add_option_function<std::string>("--engine", [&settings](const std::string& text) {
    // A name parseEngineChoice does not accept becomes a ValidationError, which reaches the catch
    // below like any other parse error.
    std::optional<gb::machine::EngineChoice> choice = gb::machine::parseEngineChoice(text, false);
    if (!choice) throw CLI::ValidationError("--engine", "'" + text + "' is not an engine (unicorn|native)");
    settings.engine = choice->kind;
  });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::cerr << "gaugebench_stats: " << e.what() << "\n";
    return false;
  }
  // argv is rewritten in place: the program name stays at argv[0], the kept arguments follow, and
  // a null pointer ends the list. These pointers point into kept's strings, so kept must outlive
  // every later use of argv.
  kept = app.remaining();
  argc = 1;
  for (std::string& arg : kept) argv[argc++] = arg.data();
  argv[argc] = nullptr;
  return true;
}

bool refuseUnknownArguments(int argc, char** argv) {
  // Only argv[1] is named, even when several unknown arguments remain.
  if (argc <= 1) return false;
  std::cerr << "gaugebench_stats: " << argv[1]
            << ": not an option of gaugebench_stats or of Google Benchmark (see gaugebench_stats --help)\n";
  return true;
}

// Fills in the module and gaugebench not given on the command line from this
// program's own location.
bool findDefaults(Settings& settings) {
  // Only empty paths are filled, so a value given on the command line is never replaced. A default
  // that cannot be found prints the reason and returns false.
  if (settings.module.empty()) {
    gb::Result<std::filesystem::path> module = gb::shippedModule();
    if (!module) {
      std::cerr << "gaugebench_stats: " << module.error().message << "; name one with --module=FILE\n";
      return false;
    }
    settings.module = module->string();
  }
  if (settings.gaugebench.empty()) {
    gb::Result<std::filesystem::path> program = gb::siblingProgram("gaugebench");
    if (!program) {
      std::cerr << "gaugebench_stats: " << program.error().message << "\n";
      return false;
    }
    settings.gaugebench = program->string();
  }
  return true;
}

}  // namespace gb::stats
