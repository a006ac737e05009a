// gaugebench_stats: the performance figures of the module and the bench in
// one run. Instruction counts and file size are exact and repeatable; the
// timings come from Google Benchmark and from spawning whole processes.
//
//   gaugebench_stats [--module=FILE] [--gaugebench=FILE] [--cold-runs=N]
//                    [--engine=unicorn|native] [Google Benchmark flags]
//
// By default it measures the module installed with it and times the
// gaugebench beside it, both found from its own location.
#include <CLI/CLI.hpp>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pe/pe_file.h"
#include "stats/file_size.h"
#include "stats/instruction_counts.h"
#include "stats/module_identity.h"
#include "stats/timings.h"
#include "support/program_location.h"
#include "support/version.h"

namespace {

using namespace gb::stats;

constexpr const char* kHelp =
    "Usage: gaugebench_stats [--module=FILE] [--gaugebench=FILE] [--symbols=FILE] [--cold-runs=N]\n"
    "                        [--engine=unicorn|native] [Google Benchmark flags]\n"
    "\n"
    "Prints two kinds of figures in one run, each under its own heading:\n"
    "\n"
    "  About your module: the instructions each of its routines executes per call (counted\n"
    "  by the emulator inside the module's image, host services left out) and its size part\n"
    "  by part. For quandel.gau, recognised by its records and not its file name, each count\n"
    "  stands beside a hand-counted minimum and the size beside a goal; these are\n"
    "  quandel.gau's own goals. Any other module gets its counts and size without minimums\n"
    "  or goals.\n"
    "\n"
    "  The bench's own speed: how fast gaugebench runs your module (a frame, a click, one\n"
    "  module call, a cold `gaugebench render`), timed with Google Benchmark and by running\n"
    "  new processes. The goals there are gaugebench's, not your module's.\n"
    "\n"
    "Options:\n"
    "  --module=FILE      the module to measure (default: the quandel.gau installed with this\n"
    "                     program, PREFIX/share/quandel/quandel.gau, or the one beside it in the\n"
    "                     build folder)\n"
    "  --gaugebench=FILE  the gaugebench whose cold start is timed (default: the one beside\n"
    "                     this program)\n"
    "  --symbols=FILE     name the routines of a module other than quandel.gau from FILE, an\n"
    "                     unstripped image of the same link (default: MODULE.sym beside the\n"
    "                     module when there is one; else module+offset)\n"
    "  --cold-runs=N      how many new processes time the cold start; the median is shown\n"
    "                     (default 21)\n"
    "  --engine=ENGINE    what runs the module for the timings: unicorn (the emulator, the\n"
    "                     default) or native (the processor itself; for modules you trust).\n"
    "                     Both print the median cost of one module call and the host's own\n"
    "                     work per frame (a frame minus its composition); native also prints\n"
    "                     `native engine: frame F us, composition C us, ratio R`\n"
    "  --help             print this help\n"
    "  --version          print the program's name and version\n"
    "\n"
    "Google Benchmark's own flags pass through, e.g. --benchmark_filter=REGEX (which timings\n"
    "run), --benchmark_min_time=SECONDS, --benchmark_repetitions=N. Its table is coloured only\n"
    "when standard output is a terminal (and NO_COLOR is not set). The Google Benchmark that\n"
    "Debian ships is built without NDEBUG and would warn \"Library was built as DEBUG\": that\n"
    "concerns the library's own bookkeeping around the timed loop, not the code it times,\n"
    "which this program builds optimised; the warning is left out of the machine summary.\n"
    "\n"
    "Exit status:\n"
    "  0 when every figure was measured (a missed goal is reported, not failed), 1 when the\n"
    "  module or gaugebench cannot be measured, 2 for bad usage.\n";

struct Settings {
  std::string module;      // empty: the module installed with this program
  std::string gaugebench;  // empty: the gaugebench beside this program
  std::string symbols;     // empty: MODULE.sym beside the module, if there
  int coldRuns = 21;
  gb::machine::EngineKind engine = gb::machine::EngineKind::Unicorn;
  bool help = false;
  bool version = false;
};

// Takes our own flags out of argv with CLI11, leaving what it does not know
// (Google Benchmark's --benchmark_* flags) for Google Benchmark. `kept` holds
// the strings argv then points at.
bool takeSettings(int& argc, char** argv, Settings& settings, std::vector<std::string>& kept) {
  CLI::App app{"gaugebench_stats"};
  app.set_help_flag();  // --help prints kHelp, written for people and for the man page
  app.allow_extras();
  app.add_flag("-h,--help", settings.help);
  app.add_flag("--version", settings.version);
  auto needsFile = [](const std::string& value) { return value.empty() ? std::string("needs a FILE") : std::string(); };
  app.add_option("--module", settings.module)->check(needsFile);
  app.add_option("--gaugebench", settings.gaugebench)->check(needsFile);
  app.add_option("--symbols", settings.symbols)->check(needsFile);
  app.add_option("--cold-runs", settings.coldRuns)->check(CLI::Range(1, 1'000'000));
  std::string engine = gb::machine::engineName(settings.engine);
  app.add_option("--engine", engine)->check(CLI::IsMember({"unicorn", "native"}));
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    std::cerr << "gaugebench_stats: " << e.what() << "\n";
    return false;
  }
  settings.engine = *gb::machine::parseEngineKind(engine);
  kept = app.remaining();
  argc = 1;
  for (std::string& arg : kept) argv[argc++] = arg.data();
  argv[argc] = nullptr;
  return true;
}

// Fills in the module and gaugebench not given on the command line from this
// program's own location.
bool findDefaults(Settings& settings) {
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

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

std::string verdict(bool met) { return met ? "met" : "MISSED"; }

// Keeps each benchmark's time per iteration beside the console output. Its
// table is coloured only on a terminal, and its machine summary leaves out
// the library's "built as DEBUG" warning (see kHelp).
class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nanoseconds;
  Recorder() : ConsoleReporter(colourWanted() ? OO_ColorTabular : OO_Tabular) {}

  bool ReportContext(const Context& context) override {
    name_field_width_ = context.name_field_width;
    printed_header_ = false;
    prev_counters_.clear();
    const benchmark::CPUInfo& cpu = context.cpu_info;
    std::fprintf(stderr, "Timed on %d CPUs at %.0f MHz%s\n", cpu.num_cpus, cpu.cycles_per_second / 1e6,
                 cpu.scaling == benchmark::CPUInfo::ENABLED ? "; CPU frequency scaling is on, so timings vary" : "");
    return true;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.iterations > 0 && !run.error_occurred)
        nanoseconds[run.benchmark_name()] = run.real_accumulated_time * 1e9 / double(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  static bool colourWanted() {
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return isatty(STDOUT_FILENO) && !(noColour && *noColour) && !(term && std::strcmp(term, "dumb") == 0);
  }
};

bool printInstructions(const std::string& module, const std::string& symbols, bool isQuandel) {
  gb::Result<std::vector<RoutineCount>> rows =
      isQuandel ? countInstructions(module) : countInstructionsWithoutMinimums(module, symbols);
  if (!rows) {
    std::cerr << "gaugebench_stats: " << rows.error().message << "\n";
    return false;
  }
  std::printf("Instructions per call: the x86 instructions the emulator executed inside the module's\n"
              "image during one call of each routine (the host's services not counted).\n");
  if (!isQuandel) {
    std::printf("No minimums: those were counted by hand for quandel.gau alone.\n");
    std::printf("  %-38s %-28s %5s\n", "routine", "case", "count");
    for (const RoutineCount& r : *rows)
      std::printf("  %-38s %-28s %5llu\n", r.routine.c_str(), r.situation.c_str(), (unsigned long long)r.counted);
    std::printf("\n");
    return true;
  }
  std::printf("min: the fewest instructions that can do what the routine must, counted by hand for\n"
              "quandel.gau; ratio: count / min.\n");
  std::printf("  %-23s %-28s %5s %4s %6s  %s\n", "routine", "case", "count", "min", "ratio", "minimum made of");
  int misses = 0;
  double worst = 0.0;
  for (const RoutineCount& r : *rows) {
    const bool met = r.ratio() <= kInstructionGoal + 1e-9;
    misses += !met;
    worst = std::max(worst, r.ratio());
    std::printf("  %-23s %-28s %5llu %4llu %6.2f%s %s\n", r.routine.c_str(), r.situation.c_str(),
                (unsigned long long)r.counted, (unsigned long long)r.minimum, r.ratio(), met ? " " : "!",
                r.reasoning.c_str());
  }
  std::printf("quandel.gau's goal: every routine within %.2f x its minimum: %s (worst %.2f, %d over)\n\n",
              kInstructionGoal, verdict(misses == 0).c_str(), worst, misses);
  return true;
}

bool printFileSize(const std::string& module, bool isQuandel) {
  gb::Result<gb::pe::PeFile> file = gb::pe::loadPeFile(module);
  if (!file) {
    std::cerr << "gaugebench_stats: " << file.error().message << "\n";
    return false;
  }
  gb::Result<FileSize> size = measureFile(*file);
  if (!size) {
    std::cerr << "gaugebench_stats: " << module << ": " << size.error().message << "\n";
    return false;
  }
  std::string sections;
  for (const std::string& name : size->sectionNames) sections += (sections.empty() ? "" : " ") + name;
  std::printf("Size: where the module file's bytes go, part by part.\n");
  std::printf("  %s: %llu bytes, file alignment %u, sections %s\n", module.c_str(),
              (unsigned long long)size->total, size->fileAlignment, sections.c_str());
  for (const SizePart& part : size->parts)
    std::printf("    %-52s %7llu%s\n", part.what.c_str(), (unsigned long long)part.bytes,
                part.padding ? "  (alignment)" : "");
  std::printf("    %-52s %7llu\n", "alignment waste in all", (unsigned long long)size->padding());
  if (!isQuandel) {
    std::printf("\n");
    return true;
  }
  std::printf("quandel.gau's goal: at most %llu bytes (bitmaps %llu of them): %s (%+lld bytes against the goal)\n\n",
              (unsigned long long)kFileSizeGoal, (unsigned long long)size->bitmaps(),
              verdict(size->total <= kFileSizeGoal).c_str(),
              (long long)size->total - (long long)kFileSizeGoal);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  std::vector<std::string> benchmarkFlags;
  if (!takeSettings(argc, argv, settings, benchmarkFlags)) return 2;
  if (settings.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (settings.version) {
    std::printf("%s\n", gb::versionLine("gaugebench_stats").c_str());
    return 0;
  }
  if (!findDefaults(settings)) return 1;
  if (std::optional<std::string> reason = gb::machine::engineUnavailable(settings.engine)) {
    std::cerr << "gaugebench_stats: " << *reason << "\n";
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  gb::Result<bool> isQuandel = isQuandelModule(settings.module);
  if (!isQuandel) {
    std::cerr << "gaugebench_stats: " << isQuandel.error().message << "\n";
    return 1;
  }
  std::printf("Machine: %s, %ld CPUs online\nModule: %s\n\n", cpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
              settings.module.c_str());
  std::printf("== About your module ==\n");
  std::printf("%s\n\n", *isQuandel ? "Recognised by its records as quandel.gau: its own minimums and goals are shown."
                                    : "Not quandel.gau: its figures are shown without minimums or goals.");
  if (!printInstructions(settings.module, settings.symbols, *isQuandel)) return 1;
  if (!printFileSize(settings.module, *isQuandel)) return 1;

  std::printf("== The bench's own speed: gaugebench running this module on the %s engine ==\n"
              "The goals below are gaugebench's, not your module's.\n\n",
              gb::machine::engineName(settings.engine));
  // A module without a value callback has no call to time; the other figures stand.
  gb::Result<double> call = measureModuleCall(settings.module, settings.engine);
  gb::Result<double> hostWork = measureHostWorkPerFrame(settings.module, settings.engine);
  if (gb::Status s = registerFrameBenchmarks(settings.module, settings.engine); !s) {
    std::cerr << "gaugebench_stats: " << s.error().message << "\n";
    return 1;
  }
  std::fflush(stdout);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  std::fflush(stdout);

  gb::Result<ColdStart> cold = measureColdStart(settings.gaugebench, settings.module, settings.coldRuns);
  if (!cold) {
    std::cerr << "gaugebench_stats: " << cold.error().message << "\n";
    return 1;
  }

  const bool onNative = settings.engine == gb::machine::EngineKind::Native;
  std::printf("\nWhat each figure measures:\n");
  const double frame = recorder.nanoseconds[kFrameBenchmark], composition = recorder.nanoseconds[kComposeBenchmark];
  const double click = recorder.nanoseconds[kClickBenchmark];
  if (!call) {
    std::printf("  one module call (value callback): not measured: %s\n", call.error().message.c_str());
  } else {
    std::printf("  one module call (value callback): median %.3f us of CPU", *call / 1e3);
    if (onNative)
      std::printf("   bench goal under %.1f us: %s", kNativeCallGoalUs, verdict(*call / 1e3 < kNativeCallGoalUs).c_str());
    std::printf("\n    (one call into the module and back, the engine's cost of a call)\n");
  }
  if (!hostWork) {
    std::printf("  host work per frame: not measured: %s\n", hostWork.error().message.c_str());
  } else {
    std::printf("  host work per frame (a frame minus its composition): median %.2f us of CPU", *hostWork / 1e3);
    if (onNative)
      std::printf("   bench goal at most %.1f us: %s", kNativeHostWorkGoalUs,
                  verdict(*hostWork / 1e3 <= kNativeHostWorkGoalUs).c_str());
    std::printf("\n    (update, callbacks, generate and draw, the elements placed: the bench's own work)\n");
  }
  if (frame > 0 && composition > 0) {
    const double goal = onNative ? kNativeFrameGoal : kFrameGoal;
    std::printf("  full frame at scale 1:            %9.1f us\n"
                "    (the module's update, callbacks, generate and draw, then the picture composed)\n",
                frame / 1e3);
    std::printf("  composition of that frame alone:  %9.1f us\n"
                "    (the same picture composed from a frame already evaluated: no module calls)\n",
                composition / 1e3);
    std::printf("  ratio frame / composition:        %9.2f   bench goal at most %.2f: %s\n", frame / composition, goal,
                verdict(frame / composition <= goal).c_str());
    if (onNative)
      std::printf("native engine: frame %.1f us, composition %.1f us, ratio %.2f\n", frame / 1e3, composition / 1e3,
                  frame / composition);
  }
  if (click > 0)
    std::printf("  click to the next composed frame: %9.1f us\n"
                "    (a click in the module's mouse areas, its handler, then the next frame composed)\n",
                click / 1e3);
  std::printf("  cold `gaugebench render`, a new process each time (start, load, one frame, PNG written)\n");
  std::printf("  %d runs: median %.1f ms (min %.1f, max %.1f), CPU median %.1f ms\n"
              "    bench goal under %.0f ms: %s\n",
              settings.coldRuns, cold->median(), cold->min(), cold->max(), cold->medianCpu(), kColdStartGoalMs,
              verdict(cold->median() < kColdStartGoalMs).c_str());
  return 0;
}
