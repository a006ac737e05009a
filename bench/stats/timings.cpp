#include "stats/timings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "host/module_records.h"
#include "host/panel_session.h"
#include "gaugebench/layout.h"
#include "render/compose.h"
#include "stats/host_model_choice.h"

namespace gb::stats {
namespace {

namespace layout = gaugebench::layout;

// A session past install with the strip scrolled and the pointer moved, so
// every element is placed and drawn somewhere other than at rest (where the
// module names the host model's StripOffset: another gauge is measured as it starts).
Result<std::unique_ptr<host::PanelSession>> openSession(const std::string& modulePath, machine::EngineKind engine) {
  host::PanelSession::Options options;
  options.host.engine = engine;
  options.host.model = chosenHostModel();
  Result<std::unique_ptr<host::PanelSession>> session = host::PanelSession::open(modulePath, options);
  if (!session) return session.error();
  host::PanelSession& s = **session;
  if (Status st = s.start(); !st) return st.error();
  if (const host::ModelVariable* strip = s.host().model().variableNamed("StripOffset");
      strip && s.host().knowsVariable(strip->token))
    if (Status st = s.setVariable(strip->token, 5000.0); !st) return st.error();
  if (Result<host::Frame> f = s.frame(); !f) return f.error();
  return session;
}

// Clicks inside the middle (step up) and bottom (step down) areas.
constexpr int kAreaColumn = 10;
constexpr int kStepUpRow = 100;
constexpr int kStepDownRow = 175;

}  // namespace

Status registerFrameBenchmarks(const std::string& modulePath, machine::EngineKind engine) {
  // Each benchmark keeps its own session, opened before timing starts (the
  // native engine allows one per process: there they share it).
  std::shared_ptr<host::PanelSession> frameSession, clickSession;
  for (auto* slot : {&frameSession, &clickSession}) {
    if (engine == machine::EngineKind::Native && frameSession) {
      *slot = frameSession;
      continue;
    }
    Result<std::unique_ptr<host::PanelSession>> s = openSession(modulePath, engine);
    if (!s) return s.error();
    *slot = std::move(*s);
  }

  // Each is timed in microseconds, the unit of the text under the table.
  // Update, value callbacks, generate and draw in the emulator, then the
  // composition at scale 1: what the bench does for every frame it shows.
  benchmark::RegisterBenchmark(kFrameBenchmark, [frameSession](benchmark::State& state) {
    for (auto _ : state) {
      Result<host::Frame> frame = frameSession->frame();
      if (!frame) {
        state.SkipWithError(frame.error().message.c_str());
        break;
      }
      Result<render::Composition> picture = render::compose(*frame, {});
      benchmark::DoNotOptimize(picture->image.pixels.data());
    }
  })->Unit(benchmark::kMicrosecond);

  // A click on the lever (alternately one detent up and one down), its
  // handler and key event applied by the model, then the next frame composed.
  benchmark::RegisterBenchmark(kClickBenchmark, [clickSession](benchmark::State& state) {
    bool up = true;
    for (auto _ : state) {
      Result<host::ClickOutcome> click = clickSession->click(kAreaColumn, up ? kStepUpRow : kStepDownRow);
      up = !up;
      Result<host::Frame> frame = click ? clickSession->frame() : Result<host::Frame>(click.error());
      if (!frame) {
        state.SkipWithError(frame.error().message.c_str());
        break;
      }
      Result<render::Composition> picture = render::compose(*frame, {});
      benchmark::DoNotOptimize(picture->image.pixels.data());
    }
    clickSession->clearLog();
  })->Unit(benchmark::kMicrosecond);

  // The same picture from a frame evaluated once: no emulated calls.
  benchmark::RegisterBenchmark(kComposeBenchmark, [frameSession](benchmark::State& state) {
    const host::Frame frame = frameSession->lastFrame();
    for (auto _ : state) {
      Result<render::Composition> picture = render::compose(frame, {});
      benchmark::DoNotOptimize(picture->image.pixels.data());
    }
  })->Unit(benchmark::kMicrosecond);
  return Ok{};
}

namespace {

// The median over batches of the thread's processor time per run of `work`:
// on a shared machine, wall time mostly measures the other processes.
template <typename Work>
Result<double> medianCpuNanoseconds(int batches, int runs, Work&& work) {
  std::vector<double> perRun;
  for (int batch = 0; batch < batches; ++batch) {
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (int i = 0; i < runs; ++i)
      if (Status s = work(); !s) return s.error();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    perRun.push_back((double(end.tv_sec - start.tv_sec) * 1e9 + double(end.tv_nsec - start.tv_nsec)) / runs);
  }
  return median(perRun);
}

}  // namespace

Result<double> measureHostWorkPerFrame(const std::string& modulePath, machine::EngineKind engine) {
  Result<std::unique_ptr<host::PanelSession>> session = openSession(modulePath, engine);
  if (!session) return session.error();
  host::PanelSession& s = **session;
  return medianCpuNanoseconds(21, 5000, [&]() -> Status {
    Result<host::Frame> frame = s.frame();
    if (!frame) return frame.error();
    benchmark::DoNotOptimize(frame->elements.data());
    return Ok{};
  });
}

Result<FrameAndComposition> measureFrameAgainstComposition(const std::string& modulePath,
                                                           machine::EngineKind engine) {
  Result<std::unique_ptr<host::PanelSession>> session = openSession(modulePath, engine);
  if (!session) return session.error();
  host::PanelSession& s = **session;
  const host::Frame still = s.lastFrame();
  constexpr int kPairs = 15, kRuns = 500;
  std::vector<double> frames, compositions, ratios;
  for (int pair = 0; pair < kPairs; ++pair) {
    Result<double> frame = medianCpuNanoseconds(1, kRuns, [&]() -> Status {
      Result<host::Frame> f = s.frame();
      if (!f) return f.error();
      Result<render::Composition> picture = render::compose(*f, {});
      if (!picture) return picture.error();
      benchmark::DoNotOptimize(picture->image.pixels.data());
      return Ok{};
    });
    if (!frame) return frame.error();
    Result<double> composition = medianCpuNanoseconds(1, kRuns, [&]() -> Status {
      Result<render::Composition> picture = render::compose(still, {});
      if (!picture) return picture.error();
      benchmark::DoNotOptimize(picture->image.pixels.data());
      return Ok{};
    });
    if (!composition) return composition.error();
    frames.push_back(*frame);
    compositions.push_back(*composition);
    ratios.push_back(*frame / *composition);
  }
  return FrameAndComposition{median(frames), median(compositions), median(ratios)};
}

Result<double> measureModuleCall(const std::string& modulePath, machine::EngineKind engine) {
  Result<std::unique_ptr<host::PanelSession>> session = openSession(modulePath, engine);
  if (!session) return session.error();
  host::GaugeHost& host = (*session)->host();
  Result<host::GaugeHeaderInfo> header = host::decodeGaugeHeader(host.engine(), host.entryPoints().gaugeHeader);
  if (!header) return header.error();
  Result<std::vector<host::ElementInfo>> chain = host::decodeElementChain(host.engine(), header->head);
  if (!chain) return chain.error();
  uint32_t callback = 0, variable = 0;
  for (const host::ElementInfo& element : *chain)
    if (element.yAxis && element.yAxis->callback) {
      callback = element.yAxis->callback;
      variable = element.yAxis->address;
    }
  if (!callback) return Error{"no element of the chain names a value callback"};
  const uint32_t args[] = {variable};
  const std::string routine = "value callback";
  return medianCpuNanoseconds(21, 20000, [&]() -> Status {
    Result<machine::CallOutcome> value = host.engine().call(routine, callback, args, machine::Returns::Double);
    if (!value) return value.error();
    benchmark::DoNotOptimize(value->st0);
    return Ok{};
  });
}

double median(std::vector<double> sorted) {
  std::sort(sorted.begin(), sorted.end());
  if (sorted.empty()) return 0.0;
  const size_t n = sorted.size();
  return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}
}  // namespace gb::stats
