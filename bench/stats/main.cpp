// gaugebench_stats: the performance figures of the module and the bench in
// one run. Instruction counts and file size are exact and repeatable; the
// timings come from Google Benchmark and from spawning whole processes.
//
//   gaugebench_stats [--module=FILE] [--gaugebench=FILE] [--cold-runs=N]
//                    [--engine=unicorn|native] [Google Benchmark flags]
//
// By default it measures the module installed with it and times the
// gaugebench beside it, both found from its own location.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "host/host_model_reader.h"
#include "stats/bench_goals.h"
#include "stats/cold_starts.h"
#include "stats/host_model_choice.h"
#include "stats/module_figures.h"
#include "stats/module_identity.h"
#include "stats/stats_settings.h"
#include "stats/timing_reporters.h"
#include "stats/timings.h"
#include "support/standard_descriptors.h"
#include "support/version.h"

namespace {

using namespace gb::stats;

// Returns the text after "model name" and its colon and space on the first matching line of
// /proc/cpuinfo. It returns "unknown CPU" when no line matches or the file cannot be read.
std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

// Returns the exit status: 2 for bad usage, 1 when a needed figure cannot be measured, and 0
// otherwise, even when a goal is missed.
int run(int argc, char** argv) {
  Settings settings;
  std::vector<std::string> benchmarkFlags;
  // Our own options are taken first and removed from argv. That leaves only Google Benchmark's
  // flags for benchmark::Initialize, and whatever Initialize does not consume is refused.
  if (!takeSettings(argc, argv, settings, benchmarkFlags)) return 2;
  if (settings.help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (settings.version) {
    std::printf("%s\n", gb::versionLine("gaugebench_stats").c_str());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  // Any argument Initialize left after the program name is unknown to both parsers.
  if (refuseUnknownArguments(argc, argv)) return 2;
  if (!findDefaults(settings)) return 1;
  if (std::optional<std::string> reason = gb::machine::engineUnavailable(settings.engine)) {
    std::cerr << "gaugebench_stats: " << *reason << "\n";
    return 1;
  }

  // The host model is chosen before any counting, since the instruction counts load their hosts
  // with chooseHostModel's choice.
  gb::Result<std::shared_ptr<const gb::host::HostModel>> model = gb::host::hostModelWith(settings.hostModels);
  if (!model) {
    std::cerr << "gaugebench_stats: " << model.error().message << "\n";
    return 1;
  }
  chooseHostModel(*model);

  // Whether the module is quandel.gau decides whether minimums, goals and verdicts are printed in
  // the sections below.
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

  std::printf("== The bench's own speed: gaugebench running this module on the %s engine ==\n\n",
              gb::machine::engineName(settings.engine));
  // A module without a value callback has no call to time; the other figures stand.
  gb::Result<double> call = measureModuleCall(settings.module, settings.engine);
  // These failures are kept and reported with the figures below rather than ending the run. Only a
  // failure to register the frame benchmarks is fatal here.
  gb::Result<double> hostWork = measureHostWorkPerFrame(settings.module, settings.engine);
  gb::Result<FrameAndComposition> paired = measureFrameAgainstComposition(settings.module, settings.engine);
  if (gb::Status s = registerFrameBenchmarks(settings.module, settings.engine); !s) {
    std::cerr << "gaugebench_stats: " << s.error().message << "\n";
    return 1;
  }
  // Flushed so this program's text appears before the benchmark output the Recorder writes.
  std::fflush(stdout);
  Recorder recorder(displayFlags(benchmarkFlags));
  benchmark::RunSpecifiedBenchmarks(&recorder);
  benchmark::Shutdown();
  std::fflush(stdout);

  // A cold-start failure ends the run with status 1, unlike the three measurements above.
  gb::Result<std::vector<ColdStart>> cold = measureColdStarts(settings.gaugebench, settings.module, settings.coldRuns);
  if (!cold) {
    std::cerr << "gaugebench_stats: " << cold.error().message << "\n";
    return 1;
  }

  BenchFigures figures;
  std::printf("\nWhat each figure measures (times in microseconds, us; of CPU: this program's processor time):\n");
  if (!call) {
    std::printf("  one module call (value callback): not measured: %s\n", call.error().message.c_str());
  } else {
    // The measurements come in nanoseconds, and dividing by 1e3 gives the microseconds printed and
    // stored; 2500 ns, for example, becomes 2.5 us.
    figures.callUs = *call / 1e3;
    std::printf("  one module call (value callback):  %9.3f us of CPU, median\n"
                "    (one call into the module and back, the engine's cost of a call)\n",
                *figures.callUs);
  }
  if (!hostWork) {
    std::printf("  host work per frame: not measured: %s\n", hostWork.error().message.c_str());
  } else {
    figures.hostWorkUs = *hostWork / 1e3;
    std::printf("  host work per frame:               %9.2f us of CPU, median\n"
                "    (a frame minus its composition: update, callbacks, generate and draw, the elements placed)\n",
                *figures.hostWorkUs);
  }
  if (!paired) {
    std::printf("  frame against its composition: not measured: %s\n", paired.error().message.c_str());
  } else {
    figures.frameRatio = paired->ratio;
    std::printf("  full frame at scale 1:             %9.2f us of CPU, median\n"
                "    (the module's update, callbacks, generate and draw, then the picture composed)\n"
                "  composition of that frame alone:   %9.2f us of CPU, median\n"
                "    (the same picture composed from a frame already evaluated: no module calls)\n"
                "  ratio frame / composition:         %9.2f\n"
                "    (batches of frames alternating with batches of compositions alone, so that the\n"
                "    machine's load falls on both alike; the median of the batches' ratios)\n",
                paired->frameNs / 1e3, paired->compositionNs / 1e3, paired->ratio);
    if (settings.engine == gb::machine::EngineKind::Native)
      std::printf("native engine: frame %.1f us, composition %.1f us, ratio %.2f\n", paired->frameNs / 1e3,
                  paired->compositionNs / 1e3, paired->ratio);
  }
  // The click line is printed only when the Recorder holds a positive time for the click
  // benchmark.
  if (const double click = recorder.nanoseconds[kClickBenchmark]; click > 0)
    std::printf("  click to the next composed frame:  %9.2f us of CPU\n"
                "    (a click in the module's mouse areas, its handler, then the next frame composed)\n",
                click / 1e3);

  std::printf("\nCold starts: gaugebench as a new process each time, %d runs of each command in turn\n"
              "(milliseconds, ms: wall time from the start to the exit, and the process's CPU time):\n",
              settings.coldRuns);
  for (const ColdStart& c : *cold)
    std::printf("  %-38s median %7.1f ms (min %.1f, max %.1f), CPU median %.1f ms\n", c.command.c_str(), c.median(),
                c.min(), c.max(), c.medianCpu());
  // The version, inspect and render medians are taken by fixed index into the cold-start list, so
  // they rely on measureColdStarts returning the commands at those positions.
  figures.versionMs = (*cold)[kColdVersion].median();
  figures.inspectMs = (*cold)[kColdInspect].median();
  figures.renderMs = (*cold)[kColdRender].median();

  // Figures whose measurement failed are left unset in BenchFigures when the goals are printed.
  printBenchGoals(figures, settings.engine, *isQuandel);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  gb::holdClosedStandardDescriptors();
  return gb::exitStatusAfterOutput("gaugebench_stats", run(argc, argv));
}
