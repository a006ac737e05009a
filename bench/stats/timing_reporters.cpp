/*
 * Picks a Google Benchmark reporter from the --benchmark_format and --benchmark_color arguments
 * and wraps it in a Recorder that forwards every call to it. On each ReportRuns the Recorder also
 * keeps the CPU time per iteration of each successful run, by benchmark name.
 */
#include "stats/timing_reporters.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gb::stats {
namespace {

// The machine summary the library's text reporters print, without its
// "built as DEBUG" warning (see the program's --help).
void printTimingContext(const benchmark::BenchmarkReporter::Context& context) {
  // The summary goes to stderr, which leaves stdout for the table or the CSV lines.
  const benchmark::CPUInfo& cpu = context.cpu_info;
  std::fprintf(stderr, "Timed on %d CPUs at %.0f MHz%s\n", cpu.num_cpus, cpu.cycles_per_second / 1e6,
               cpu.scaling == benchmark::CPUInfo::ENABLED ? "; CPU frequency scaling is on, so timings vary" : "");
}

// The console table, coloured as asked, with that summary.
class QuietConsoleReporter : public benchmark::ConsoleReporter {
 public:
  explicit QuietConsoleReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}
  // The base ReportContext is not called, so this sets the name column width and clears the header
  // flag and the previous counters itself, then prints the summary in its place.
  bool ReportContext(const Context& context) override {
    name_field_width_ = context.name_field_width;
    printed_header_ = false;
    prev_counters_.clear();
    printTimingContext(context);
    return true;
  }
};

// The CSV lines, with that summary.
class QuietCsvReporter : public benchmark::CSVReporter {
 public:
  bool ReportContext(const Context& context) override {
    printTimingContext(context);
    return true;
  }
};

// A NO_COLOR that is set but empty still allows colour; TERM=dumb or a stdout that is not a
// terminal turns colour off.
bool colourWanted() {
  const char* noColour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  return isatty(STDOUT_FILENO) && !(noColour && *noColour) && !(term && std::strcmp(term, "dumb") == 0);
}

}  // namespace

DisplayFlags displayFlags(const std::vector<std::string>& benchmarkArgs) {
  DisplayFlags flags;
  for (const std::string& arg : benchmarkArgs) {
    // Later arguments override earlier ones.
    if (arg.rfind("--benchmark_format=", 0) == 0) flags.format = arg.substr(std::strlen("--benchmark_format="));
    if (arg.rfind("--benchmark_color", 0) == 0) {
      const size_t equals = arg.find('=');
      // A bare --benchmark_color means true, and "auto" clears the choice. Any value other than
      // true, yes or 1, such as "no", means false.
      const std::string value = equals == std::string::npos ? "true" : arg.substr(equals + 1);
      if (value == "auto")
        flags.colour.reset();
      else
        flags.colour = value == "true" || value == "yes" || value == "1";
    }
  }
  return flags;
}

Recorder::Recorder(const DisplayFlags& flags) {
  // Any format other than json or csv, including an empty one, gets the console table.
  if (flags.format == "json")
    shown_ = std::make_unique<benchmark::JSONReporter>();
  else if (flags.format == "csv")
    shown_ = std::make_unique<QuietCsvReporter>();
  else
    shown_ = std::make_unique<QuietConsoleReporter>(flags.colour.value_or(colourWanted()));
}

bool Recorder::ReportContext(const Context& context) { return shown_->ReportContext(context); }

// Runs with no iterations or with an error are left out, and a later run of the same name replaces
// an earlier one. For example, 0.002 s over 1000 iterations gives 2000 ns.
void Recorder::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs)
    if (run.iterations > 0 && !run.error_occurred)
      nanoseconds[run.benchmark_name()] = run.cpu_accumulated_time * 1e9 / double(run.iterations);
  shown_->ReportRuns(runs);
}

void Recorder::Finalize() { shown_->Finalize(); }

}  // namespace gb::stats
