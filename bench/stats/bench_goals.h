// The bench's own goals, in a section of their own after the figures: every
// line says "bench goal" and what it asks. They were set on quandel.gau's
// workload, so only a run on quandel.gau is judged against them; any other
// module's figures stand alone, with no verdict beside them.
#pragma once

#include <optional>

#include "machine/engine.h"

namespace gb::stats {

// The goals: a cold start of each command (the median wall time of whole
// processes), and a frame against its composition alone.
inline constexpr double kVersionGoalMs = 8.0;
inline constexpr double kInspectGoalMs = 15.0;
inline constexpr double kRenderGoalMs = 20.0;
inline constexpr double kFrameGoal = 1.5;         // frame / composition, emulated
inline constexpr double kNativeFrameGoal = 1.15;  // frame / composition, native
inline constexpr double kNativeCallGoalUs = 0.5;
inline constexpr double kNativeHostWorkGoalUs = 3.0;  // per frame, native

// What the goals judge, where it was measured.
struct BenchFigures {
  std::optional<double> versionMs, inspectMs, renderMs;  // cold starts, median wall time
  std::optional<double> frameRatio;                      // a frame / its composition alone
  std::optional<double> callUs, hostWorkUs;              // CPU time, judged natively
};

void printBenchGoals(const BenchFigures& figures, machine::EngineKind engine, bool judged);

}  // namespace gb::stats
