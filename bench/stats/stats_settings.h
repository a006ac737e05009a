// gaugebench_stats's own command line: its settings, its help, and the
// defaults found from where the program is installed.
#pragma once

#include <string>
#include <vector>

#include "machine/engine.h"

namespace gb::stats {

struct Settings {
  std::string module;      // empty: the module installed with this program
  std::string gaugebench;  // empty: the gaugebench beside this program
  std::string symbols;     // empty: MODULE.sym beside the module, if there
  std::vector<std::string> hostModels;  // --host-model: over the built-in host model, in order
  int coldRuns = 21;
  gb::machine::EngineKind engine = gb::machine::EngineKind::Unicorn;
  bool help = false;
  bool version = false;
};

// The text --help prints, written for people and for the man page.
extern const char* const kHelp;

// Takes our own flags out of argv with CLI11, leaving what it does not know
// (Google Benchmark's --benchmark_* flags) for Google Benchmark. `kept` holds
// the strings argv then points at. False (with the reason on stderr) for bad usage.
bool takeSettings(int& argc, char** argv, Settings& settings, std::vector<std::string>& kept);

// After Google Benchmark took its own flags out of argv: whatever is left is
// no option of either, said in one line on stderr (true) as bad usage.
bool refuseUnknownArguments(int argc, char** argv);

// Fills in the module and gaugebench not given on the command line from this
// program's own location. False (with the reason on stderr) when one is not found.
bool findDefaults(Settings& settings);

}  // namespace gb::stats
