// What a run attaches to each engine it opens, when asked: gdb's stub
// (--gdb) and the coverage counter (--coverage). Neither costs anything
// when not asked for: no probe is attached then.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "debug/coverage.h"
#include "debug/gdb_connection.h"
#include "debug/gdb_stub.h"
#include "host/gauge_host.h"
#include "support/result.h"

namespace gb::cli {

class RunProbes {
 public:
  // `gdb` is --gdb's [HOST:]PORT (empty: none); `coverage` the tracefile to
  // write (empty: none). Messages (the port gdb connects to) go to `err`.
  RunProbes(std::string gdb, std::string coverage, std::ostream& err);
  bool any() const { return !gdbText_.empty() || !coverageFile_.empty(); }
  // Before anything runs: coverage needs the module's symbol file with
  // source lines (`symbols`, or MODULE.sym beside `modulePath`).
  Status check(const std::string& modulePath, const std::string& symbols) const;

  // Before the module's first call on `host`'s engine: waits for gdb (the
  // first time), and counts coverage.
  Status attach(host::GaugeHost& host);
  // The run ended with `exitStatus`: gdb hears it, and the tracefile is
  // written with its summary line on `out`. Returns that line (without
  // "coverage: "), empty without coverage.
  Result<std::string> finish(int exitStatus, std::ostream& out);
  const std::string& coverageFile() const { return coverageFile_; }

 private:
  std::string gdbText_, coverageFile_;
  std::ostream& err_;
  std::unique_ptr<debug::GdbStub> stub_;
  std::unique_ptr<debug::Coverage> coverage_;
  // The symbol file coverage was laid out by, kept as long as the counts.
  std::unique_ptr<pe::SymbolTable> symbols_;
};

}  // namespace gb::cli
