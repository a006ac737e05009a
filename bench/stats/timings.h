// The bench's own speed: one full frame, a click to the next composed frame,
// the same picture composed natively, and the cold start of a whole render.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/engine.h"
#include "support/result.h"

namespace gb::stats {

inline constexpr const char* kFrameBenchmark = "frame/scale1";
inline constexpr const char* kClickBenchmark = "click_to_composed_frame";
inline constexpr const char* kComposeBenchmark = "compose/alone";

// Registers the Google Benchmark cases that run against the module on
// `engine`.
Status registerFrameBenchmarks(const std::string& modulePath, machine::EngineKind engine);

// The median processor time of one module call (the handle's value
// callback, a stdcall routine taking one argument and returning a double),
// in nanoseconds, over batches of calls on `engine`.
Result<double> measureModuleCall(const std::string& modulePath, machine::EngineKind engine);

// The median processor time of the host's own work in one frame (update,
// value callbacks, generate and draw, the elements placed: a frame minus its
// composition), in nanoseconds, over batches of frames on `engine`.
Result<double> measureHostWorkPerFrame(const std::string& modulePath, machine::EngineKind engine);

double median(std::vector<double> values);

struct ColdStart {
  std::vector<double> milliseconds;     // wall time of each run, in run order
  std::vector<double> cpuMilliseconds;  // user + system time of each run
  double median() const;
  double medianCpu() const;
  double min() const;
  double max() const;
};

// Runs `gaugebench render MODULE -o <temp png>` as a new process `runs`
// times, waiting for each.
Result<ColdStart> measureColdStart(const std::string& gaugebench, const std::string& modulePath, int runs);

inline constexpr double kFrameGoal = 2.0;         // frame / composition, emulated
inline constexpr double kNativeFrameGoal = 1.15;  // frame / composition, native
inline constexpr double kNativeCallGoalUs = 0.5;
inline constexpr double kNativeHostWorkGoalUs = 3.0;  // per frame, native
inline constexpr double kColdStartGoalMs = 50.0;

}  // namespace gb::stats
