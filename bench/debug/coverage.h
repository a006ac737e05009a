// What a run's scenarios reached of the module's code, merged over every
// engine the run opens: each instruction's count, and each conditional
// branch's two ways (jumped, fell through) from the order the emulator ran
// the instructions in. Laid out by the symbol file: functions by symbol,
// lines by the line table, branches by disassembling the lines' code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/engine.h"
#include "pe/symbols.h"
#include "support/result.h"

namespace gb::debug {

struct CoverageFigures {
  size_t functions = 0, functionsHit = 0;
  size_t lines = 0, linesHit = 0;
  size_t branches = 0, branchesTaken = 0;  // each way of a conditional branch counts once
};

class Coverage {
 public:
  // The module's code as `symbols` (with lines) lays it out, for `file`
  // (the module, for its code bytes). Refused, with how to get one, when
  // the symbols carry no line table.
  static Result<std::unique_ptr<Coverage>> forModule(const pe::PeFile& file, const pe::SymbolTable& symbols);
  ~Coverage();

  // Counts what `engine` runs of the module from now on (a probe of the
  // emulator's; it lives as long as this).
  Status attach(machine::Engine& engine);

  CoverageFigures figures() const;
  // The lcov tracefile: per source file its functions (FN, FNDA), lines
  // (DA) and branches (BRDA), as genhtml reads them.
  std::string tracefile() const;

  struct Branch {
    uint32_t rva = 0, target = 0, fallThrough = 0;
    uint64_t jumped = 0, fellThrough = 0;
  };
  struct Function {
    std::string name;
    uint32_t rva = 0;
  };

 private:
  class Probe;
  Coverage() = default;
  uint64_t hitsIn(uint32_t start, uint32_t end) const;  // the most any instruction of [start, end) ran

  const pe::SymbolTable* symbols_ = nullptr;
  const pe::LineTable* lines_ = nullptr;
  uint32_t codeStart_ = 0, codeEnd_ = 0;  // RVAs the lines cover
  std::vector<uint64_t> hits_;            // by RVA - codeStart_
  std::vector<uint32_t> branchAt_;        // by RVA - codeStart_: index into branches_, or kNoBranch
  std::vector<Branch> branches_;          // by RVA
  std::vector<Function> functions_;
  std::vector<std::unique_ptr<Probe>> probes_;
};

}  // namespace gb::debug
