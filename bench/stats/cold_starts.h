// Cold starts: gaugebench run as a new process, timed from its start to its
// exit, as a user meets it on every command.
#pragma once

#include <string>
#include <vector>

#include "support/result.h"

namespace gb::stats {

struct ColdStart {
  std::string command;                  // as a user would type it, e.g. "gaugebench --version"
  std::vector<double> milliseconds;     // wall time of each run, in run order
  std::vector<double> cpuMilliseconds;  // user + system time of each run
  double median() const;
  double medianCpu() const;
  double min() const;
  double max() const;
};

// The three commands timed: `gaugebench --version` (no engine, no module),
// `gaugebench inspect MODULE` (the module loaded, GaugeInstall run, the
// records listed) and `gaugebench render MODULE -o <temporary>.png` (one
// frame composed and written), in that order.
enum ColdCommand { kColdVersion, kColdInspect, kColdRender, kColdCommands };

// Runs each command `runs` times as a new process, one of each in turn so
// that all three meet the same load, their output thrown away. A run that
// fails stops the measure, with the command and its exit status.
Result<std::vector<ColdStart>> measureColdStarts(const std::string& gaugebench, const std::string& modulePath,
                                                 int runs);

}  // namespace gb::stats
