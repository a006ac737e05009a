/*
 * Sets up and tears down the optional gdb stub and coverage counter around a run. check runs
 * before anything, attach runs for each engine opened, and finish runs once at the end. The
 * coverage layout and its own copy of the symbol table are made on the first attach and reused by
 * every later one. The stub may be attached only once.
 */
#include "cli/run_probes.h"

#include <cstdio>
#include <filesystem>
#include <ostream>

#include "support/output_file.h"

namespace gb::cli {

RunProbes::RunProbes(std::string gdb, std::string coverage, std::ostream& err)
    : gdbText_(std::move(gdb)), coverageFile_(std::move(coverage)), err_(err) {}

Status RunProbes::check(const std::string& modulePath, const std::string& symbols) const {
  // Without --coverage there is nothing to check.
  if (coverageFile_.empty()) return Ok{};
  Result<pe::PeFile> module = pe::loadPeFile(modulePath);
  if (!module) return Ok{};  // the run says what is wrong with the module itself
  const std::string path = symbols.empty() ? host::GaugeHost::symbolsBeside(modulePath) : symbols;
  pe::SymbolTable none;
  // A missing symbol file is no error here: Coverage::forModule is still asked, with an empty
  // table, and its error is what the check reports.
  Result<pe::SymbolTable> table = std::filesystem::is_regular_file(path) ? pe::loadSymbolsFor(*module, path)
                                                                         : Result<pe::SymbolTable>(none);
  if (!table) return Ok{};  // so does the run, for a symbol file of another link
  // The layout is made only to learn whether it can be; it is dropped here, and attach lays out
  // its own.
  Result<std::unique_ptr<debug::Coverage>> layout = debug::Coverage::forModule(*module, *table);
  if (!layout) return layout.error();
  return Ok{};
}

Status RunProbes::attach(host::GaugeHost& host) {
  machine::Engine& engine = host.engine();
  if (!coverageFile_.empty()) {
    if (!coverage_) {
      // Laid out once, by the first engine's symbols: every scenario of a
      // run loads the same module.
      symbols_ = std::make_unique<pe::SymbolTable>(engine.symbols());
      Result<std::unique_ptr<debug::Coverage>> made = debug::Coverage::forModule(host.file(), *symbols_);
      if (!made) return made.error();
      coverage_ = std::move(*made);
    }
    if (Status s = coverage_->attach(engine); !s) return s;
  }
  if (!gdbText_.empty()) {
    // A second attach with --gdb set is refused as bad usage.
    if (stub_) return usageError("--gdb serves one scenario's run");
    Result<debug::GdbEndpoint> endpoint = debug::parseGdbEndpoint(gdbText_);
    if (!endpoint) return endpoint.error();
    Result<std::unique_ptr<debug::GdbStub>> stub = debug::GdbStub::listen(*endpoint);
    if (!stub) return stub.error();
    stub_ = std::move(*stub);
    err_ << "gdb: waiting on " << endpoint->host << ":" << stub_->port() << " (target remote " << endpoint->host
         << ":" << stub_->port() << ")" << std::endl;
    // gdb gets the file's image base and the entry point at the base where the engine loaded the
    // module.
    if (Status s = stub_->attach(engine, host.file().imageBase, engine.moduleBase() + host.file().entryRva); !s)
      return s;
  }
  return Ok{};
}

Result<std::string> RunProbes::finish(int exitStatus, std::ostream& out) {
  // gdb hears the exit status even without coverage.
  if (stub_) stub_->finish(exitStatus);
  if (!coverage_) return std::string();
  const std::string text = coverage_->tracefile();
  if (Status s = writeOutputFile(coverageFile_, text); !s) return s.error();
  const debug::CoverageFigures f = coverage_->figures();
  auto percent = [](size_t part, size_t whole) {
    char text[16];
    // A whole of zero reads as 100.0%, so a module without branches shows "branches 100.0% (0 of
    // 0)"; 3 of 8 lines gives 37.5%.
    std::snprintf(text, sizeof text, "%.1f%%", whole ? 100.0 * double(part) / double(whole) : 100.0);
    return std::string(text);
  };
  const std::string line = "functions " + percent(f.functionsHit, f.functions) + " (" +
                           std::to_string(f.functionsHit) + " of " + std::to_string(f.functions) + "), lines " +
                           percent(f.linesHit, f.lines) + " (" + std::to_string(f.linesHit) + " of " +
                           std::to_string(f.lines) + "), branches " + percent(f.branchesTaken, f.branches) + " (" +
                           std::to_string(f.branchesTaken) + " of " + std::to_string(f.branches) + ")";
  out << "coverage: " << line << " in " << coverageFile_ << "\n";
  return line;
}

}  // namespace gb::cli
