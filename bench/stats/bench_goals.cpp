/*
 * Prints the section of the bench's goals, one line per goal, with the measured figure and its
 * verdict beside each goal only when `judged` is set. printBenchGoals picks the lines and limits
 * by engine, and goalLine formats each one with the number format and unit it is given.
 */
#include "stats/bench_goals.h"

#include <cstdio>
#include <string>

#include "stats/module_figures.h"

namespace gb::stats {
namespace {

// "  bench goal: WHAT at most LIMIT UNIT: FIGURE UNIT, met" where judged;
// the goal alone where not, or where the figure was not measured.
void goalLine(const std::string& what, const char* bound, const char* number, const char* unit, double limit,
              const std::optional<double>& figure, bool judged) {
  // `number` is a printf format for a single double, used for the limit and again for the figure
  // so both show the same precision.
  std::printf("  bench goal: %s %s ", what.c_str(), bound);
  std::printf(number, limit);
  std::printf("%s", unit);
  if (judged && figure) {
    std::printf(": ");
    std::printf(number, *figure);
    // An "under" goal is strict and an "at most" goal is not: a call of exactly 0.5 us misses the
    // first kind, while a frame ratio of exactly 1.5 meets the second.
    const bool met = std::string(bound) == "under" ? *figure < limit : *figure <= limit;
    std::printf("%s, %s", unit, verdict(met).c_str());
  } else if (judged) {
    std::printf(": not measured");
  }
  std::printf("\n");
}

}  // namespace

void printBenchGoals(const BenchFigures& figures, machine::EngineKind engine, bool judged) {
  const bool native = engine == machine::EngineKind::Native;
  std::printf("\n== The bench's goals ==\n");
  if (!judged)
    std::printf("gaugebench's own goals, set on quandel.gau's workload. This module is not quandel.gau,\n"
                "so its figures above are not judged against them.\n");
  else
    std::printf("gaugebench's own goals, on quandel.gau: cold starts by median wall time, the rest as above.\n");
  goalLine("a cold `gaugebench --version`:", "at most", "%.1f", " ms", kVersionGoalMs, figures.versionMs, judged);
  goalLine("a cold `gaugebench inspect quandel.gau`:", "at most", "%.1f", " ms", kInspectGoalMs, figures.inspectMs,
           judged);
  goalLine("a cold `gaugebench render quandel.gau -o OUT.png`:", "at most", "%.1f", " ms", kRenderGoalMs,
           figures.renderMs, judged);
  // The same frame line carries a different limit by engine: 1.15 times native, 1.5 emulated.
  goalLine(native ? "a frame natively, against its composition alone:"
                  : "a frame on the emulator, against its composition alone:",
           "at most", "%.2f", " times", native ? kNativeFrameGoal : kFrameGoal, figures.frameRatio, judged);
  // The per-call and host-work goals are printed only for the native engine.
  if (native) {
    goalLine("one module call, natively:", "under", "%.2f", " us of CPU", kNativeCallGoalUs, figures.callUs, judged);
    goalLine("the host's own work in a frame, natively:", "at most", "%.2f", " us of CPU", kNativeHostWorkGoalUs,
             figures.hostWorkUs, judged);
  }
}

}  // namespace gb::stats
