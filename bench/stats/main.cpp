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

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown CPU";
}

int run(int argc, char** argv) {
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
  benchmark::Initialize(&argc, argv);
  if (refuseUnknownArguments(argc, argv)) return 2;
  if (!findDefaults(settings)) return 1;
  if (std::optional<std::string> reason = gb::machine::engineUnavailable(settings.engine)) {
    std::cerr << "gaugebench_stats: " << *reason << "\n";
    return 1;
  }

  gb::Result<std::shared_ptr<const gb::host::HostModel>> model = gb::host::hostModelWith(settings.hostModels);
  if (!model) {
    std::cerr << "gaugebench_stats: " << model.error().message << "\n";
    return 1;
  }
  chooseHostModel(*model);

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
  Recorder recorder(displayFlags(benchmarkFlags));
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

}  // namespace

int main(int argc, char** argv) {
  gb::holdClosedStandardDescriptors();
  return gb::exitStatusAfterOutput("gaugebench_stats", run(argc, argv));
}
