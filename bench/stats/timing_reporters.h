// How Google Benchmark's runs are shown and kept: the library's reporter for
// the format asked for, without its "built as DEBUG" warning, and each
// benchmark's processor time per iteration kept for the summary.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gb::stats {

// Google Benchmark's display flags as given: --benchmark_format=console|json|csv
// and --benchmark_color=true|false|auto (the library checks the values).
struct DisplayFlags {
  std::string format = "console";
  std::optional<bool> colour;  // nullopt: auto
};

DisplayFlags displayFlags(const std::vector<std::string>& benchmarkArgs);

// Keeps each benchmark's time per iteration for the summary, and shows the
// runs through the library's reporter for the format asked for. The console
// table is coloured only on a terminal unless --benchmark_color says.
class Recorder : public benchmark::BenchmarkReporter {
 public:
  std::map<std::string, double> nanoseconds;  // CPU time per iteration, by benchmark
  explicit Recorder(const DisplayFlags& flags);

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> shown_;
};

}  // namespace gb::stats
