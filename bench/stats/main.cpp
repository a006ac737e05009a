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
#include "stats/timings.h"
#include "support/program_location.h"
#include "support/version.h"

namespace {

using namespace gb::stats;

constexpr const char* kHelp =
    "Usage: gaugebench_stats [--module=FILE] [--gaugebench=FILE] [--cold-runs=N] [--engine=unicorn|native]\n"
    "                        [Google Benchmark flags]\n"
    "\n"
    "Prints the performance figures of a gauge module and of gaugebench in one run: the\n"
    "instructions each module routine executes per call (counted by the emulator inside the\n"
    "module's image) beside the hand-counted minimum, the module's size part by part, and the\n"
    "bench's speed, timed with Google Benchmark, with the cold start of `gaugebench render`\n"
    "measured by running it as a new process.\n"
    "\n"
    "Options:\n"
    "  --module=FILE      the module to measure (default: the quandel.gau installed with this\n"
    "                     program, PREFIX/share/quandel/quandel.gau, or the one beside it in the\n"
    "                     build folder)\n"
    "  --gaugebench=FILE  the gaugebench whose cold start is timed (default: the one beside\n"
    "                     this program)\n"
    "  --cold-runs=N      how many new processes time the cold start; the median is shown\n"
    "                     (default 21)\n"
    "  --engine=ENGINE    what runs the module for the timings: unicorn (the emulator, the\n"
    "                     default) or native (the processor itself; for modules you trust).\n"
    "                     Both print the median cost of one module call; native also prints\n"
    "                     `native engine: frame F us, composition C us, ratio R`\n"
    "  --help             print this help\n"
    "  --version          print the program's name and version\n"
    "\n"
    "Google Benchmark's own flags pass through, e.g. --benchmark_filter=REGEX (which timings\n"
    "run), --benchmark_min_time=SECONDS, --benchmark_repetitions=N,\n"
    "--benchmark_format=console|json|csv.\n"
    "\n"
    "Exit status:\n"
    "  0 when every figure was measured (a missed goal is reported, not failed), 1 when the\n"
    "  module or gaugebench cannot be measured, 2 for bad usage.\n";

struct Settings {
  std::string module;      // empty: the module installed with this program
  std::string gaugebench;  // empty: the gaugebench beside this program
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

// Keeps each benchmark's time per iteration beside the console output.
class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nanoseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.iterations > 0 && !run.error_occurred)
        nanoseconds[run.benchmark_name()] = run.real_accumulated_time * 1e9 / double(run.iterations);
    ConsoleReporter::ReportRuns(runs);
  }
};

bool printInstructions(const std::string& module) {
  gb::Result<std::vector<RoutineCount>> rows = countInstructions(module);
  if (!rows) {
    std::cerr << "gaugebench_stats: " << rows.error().message << "\n";
    return false;
  }
  std::printf("Instructions per call, module code only (emulator count), against the hand-counted minimum\n");
  std::printf("%-23s %-28s %5s %4s %6s  %s\n", "routine", "case", "count", "min", "ratio", "minimum made of");
  int misses = 0;
  double worst = 0.0;
  for (const RoutineCount& r : *rows) {
    const bool met = r.ratio() <= kInstructionGoal + 1e-9;
    misses += !met;
    worst = std::max(worst, r.ratio());
    std::printf("%-23s %-28s %5llu %4llu %6.2f%s %s\n", r.routine.c_str(), r.situation.c_str(),
                (unsigned long long)r.counted, (unsigned long long)r.minimum, r.ratio(), met ? " " : "!",
                r.reasoning.c_str());
  }
  std::printf("goal: every routine within %.2f x its minimum: %s (worst %.2f, %d over)\n\n", kInstructionGoal,
              verdict(misses == 0).c_str(), worst, misses);
  return true;
}

bool printFileSize(const std::string& module) {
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
  std::printf("Size of %s: %llu bytes, file alignment %u, sections %s\n", module.c_str(),
              (unsigned long long)size->total, size->fileAlignment, sections.c_str());
  for (const SizePart& part : size->parts)
    std::printf("  %-52s %7llu%s\n", part.what.c_str(), (unsigned long long)part.bytes,
                part.padding ? "  (alignment)" : "");
  std::printf("  %-52s %7llu\n", "alignment waste in all", (unsigned long long)size->padding());
  std::printf("goal: at most %llu bytes (bitmaps %llu of them): %s (%+lld bytes against the goal)\n\n",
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

  std::printf("Machine: %s, %ld CPUs online\nModule: %s\n\n", cpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
              settings.module.c_str());
  if (!printInstructions(settings.module)) return 1;
  if (!printFileSize(settings.module)) return 1;

  gb::Result<double> call = measureModuleCall(settings.module, settings.engine);
  if (!call) {
    std::cerr << "gaugebench_stats: " << call.error().message << "\n";
    return 1;
  }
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
  std::printf("\nThe bench, on the %s engine\n", gb::machine::engineName(settings.engine));
  const double frame = recorder.nanoseconds[kFrameBenchmark], composition = recorder.nanoseconds[kComposeBenchmark];
  const double click = recorder.nanoseconds[kClickBenchmark];
  std::printf("  one module call (value callback): median %.3f us of CPU", *call / 1e3);
  if (onNative) std::printf("   goal under %.1f us: %s", kNativeCallGoalUs, verdict(*call / 1e3 < kNativeCallGoalUs).c_str());
  std::printf("\n");
  if (frame > 0 && composition > 0) {
    const double goal = onNative ? kNativeFrameGoal : kFrameGoal;
    std::printf("  full frame at scale 1:            %9.1f us\n", frame / 1e3);
    std::printf("  composition of that frame alone:  %9.1f us\n", composition / 1e3);
    std::printf("  ratio frame / composition:        %9.2f   goal at most %.2f: %s\n", frame / composition, goal,
                verdict(frame / composition <= goal).c_str());
    if (onNative)
      std::printf("native engine: frame %.1f us, composition %.1f us, ratio %.2f\n", frame / 1e3, composition / 1e3,
                  frame / composition);
  }
  if (click > 0) std::printf("  click to the next composed frame: %9.1f us\n", click / 1e3);
  std::printf("  cold `gaugebench render`, %d runs: median %.1f ms (min %.1f, max %.1f), CPU median %.1f ms\n"
              "    goal under %.0f ms: %s\n",
              settings.coldRuns, cold->median(), cold->min(), cold->max(), cold->medianCpu(), kColdStartGoalMs,
              verdict(cold->median() < kColdStartGoalMs).c_str());
  return 0;
}
