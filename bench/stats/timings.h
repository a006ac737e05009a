// The bench's own speed: one full frame, a click to the next composed frame,
// the same picture composed alone, the host's work per frame and one module call.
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

// A frame and its composition timed against each other: batches of full
// frames (the module's calls, then the picture composed) alternate with
// batches of the same picture composed alone, so that a shared machine's
// load falls on both alike. Medians of processor time, in nanoseconds, and
// the median of the batches' ratios.
struct FrameAndComposition {
  double frameNs = 0.0;
  double compositionNs = 0.0;
  double ratio = 0.0;
};
Result<FrameAndComposition> measureFrameAgainstComposition(const std::string& modulePath,
                                                           machine::EngineKind engine);

double median(std::vector<double> values);

}  // namespace gb::stats
