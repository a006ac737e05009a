/*
 * Counts how often each instruction of the module runs, and which way each conditional branch
 * goes, over the RVA range covered by the symbol file's line table. forModule sizes per-byte count
 * and branch-index arrays for that range, disassembles each line row's bytes to find conditional
 * jumps, and collects the functions whose symbols fall inside it. attach then gives each engine
 * its own Probe, which records into the shared arrays. A branch's direction is only settled when
 * the next module instruction reaches the probe.
 */
#include "debug/coverage.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "machine/instruction_decoder.h"

namespace gb::debug {
namespace {

constexpr uint32_t kNoBranch = std::numeric_limits<uint32_t>::max();
// Code past this many bytes is not counted: a gauge has a few KiB.
constexpr uint32_t kMaxCodeBytes = 16u << 20;

// The target of a conditional jump ("jne 0x69001129", "jecxz ...",
// "loop ..."): every `j` but `jmp`, and the loops, with one address.
std::optional<uint64_t> conditionalTarget(const machine::DecodedInstruction& insn) {
  const std::string& m = insn.mnemonic;
  // Any mnemonic starting with 'j' other than "jmp" counts, so "jecxz" is included, and so are all
  // "loop" forms.
  const bool conditional = (m.starts_with("j") && m != "jmp") || m.starts_with("loop");
  // Only direct targets written as hex literals qualify, so jumps through registers or memory are
  // ignored.
  if (!conditional || !insn.operands.starts_with("0x")) return std::nullopt;
  uint64_t target = 0;
  for (char c : insn.operands.substr(2)) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    // Checking before each shift stops the value from overflowing. Overlong literals are refused,
    // while "0x69001129" yields 0x69001129.
    if (digit < 0 || target > UINT32_MAX) return std::nullopt;
    target = target * 16 + uint64_t(digit);
  }
  return target;
}

}  // namespace

// One engine's counter: each module instruction before it runs.
class Coverage::Probe final : public machine::ExecutionProbe {
 public:
  Probe(Coverage& coverage, uint32_t base) : c_(coverage), base_(base) {}
  Verdict beforeInstruction(uint32_t address) override {
    // The subtraction is unsigned, so an address below the code range wraps to a huge value and is
    // treated like one above it.
    const uint32_t at = address - base_ - c_.codeStart_;
    // Outside the counted code any pending branch is dropped, because the next instruction cannot
    // tell which way it went.
    if (at >= c_.hits_.size()) {
      pending_ = kNoBranch;
      return Verdict::Run;
    }
    ++c_.hits_[at];
    // The previous instruction's branch is settled first: an RVA equal to its target counts as
    // jumped, the fall-through address counts as fell through, and any other RVA counts as
    // neither.
    if (pending_ != kNoBranch) {
      Branch& b = c_.branches_[pending_];
      const uint32_t rva = address - base_;
      if (rva == b.target) ++b.jumped;
      else if (rva == b.fallThrough) ++b.fellThrough;
      pending_ = kNoBranch;
    }
    // Set after settling the previous branch, so this instruction's own branch waits for the next
    // instruction to report its direction.
    pending_ = c_.branchAt_[at];
    return Verdict::Run;
  }

 private:
  Coverage& c_;
  uint32_t base_;
  uint32_t pending_ = kNoBranch;  // the branch that ran last, until the next instruction says which way
};

Coverage::~Coverage() = default;

Result<std::unique_ptr<Coverage>> Coverage::forModule(const pe::PeFile& file, const pe::SymbolTable& symbols) {
  const char* remedy =
      " (build the module with the kit's add_gauge_module, which keeps MODULE.gau.sym with its line table "
      "beside it, or name such a file with --symbols)";
  if (!symbols.lines()) return usageError(std::string("--coverage needs a symbol file with source lines") + remedy);
  const Result<pe::LineTable>& table = symbols.lines()->table();
  if (!table) return Error{"--coverage: the symbol file's lines cannot be read: " + table.error().message};
  if (table->empty()) return usageError(std::string("--coverage: the symbol file has no source lines") + remedy);

  // The constructor is private, so the object is built with new rather than make_unique.
  std::unique_ptr<Coverage> c(new Coverage());
  c->symbols_ = &symbols;
  c->lines_ = &*table;
  const std::vector<pe::LineRow>& rows = table->rows();
  c->codeStart_ = rows.front().rva;
  c->codeEnd_ = rows.back().rva;
  // The line table's first and last row RVAs bound the arrays. A span over 16 MiB is refused
  // before any memory is allocated.
  if (c->codeEnd_ - c->codeStart_ > kMaxCodeBytes)
    return Error{"--coverage: the lines cover more than the " + std::to_string(kMaxCodeBytes >> 20) +
                 " MiB of code a module may have"};
  // hits_ and branchAt_ each hold one entry per byte of code, indexed by RVA minus codeStart_.
  c->hits_.assign(c->codeEnd_ - c->codeStart_, 0);
  c->branchAt_.assign(c->codeEnd_ - c->codeStart_, kNoBranch);

  // The conditional jumps of each row's code, decoded instruction by
  // instruction from the row's start.
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    // Each row's code runs from its RVA up to the next row's RVA. End-of-sequence rows, and rows
    // the next row does not follow, have no bytes of their own.
    if (rows[i].endSequence || rows[i + 1].rva <= rows[i].rva) continue;
    Result<std::span<const uint8_t>> code = file.bytesAtRva(rows[i].rva, rows[i + 1].rva - rows[i].rva, "code");
    if (!code) continue;  // past the section's raw data: zeros the module never runs
    for (uint32_t at = 0; at < code->size();) {
      std::optional<machine::DecodedInstruction> insn = machine::decodeInstruction(code->subspan(at), rows[i].rva + at);
      // A failed or zero-length decode stops this row only, unless the disassembler library itself
      // is missing; then the whole coverage is refused.
      if (!insn || insn->size == 0) {
        if (machine::decoderMissing()) return Error{"--coverage: cannot load the disassembler (libcapstone)"};
        break;
      }
      if (std::optional<uint64_t> target = conditionalTarget(*insn)) {
        const uint32_t rva = rows[i].rva + at;
        // A branch's index is its position in branches_, recorded at its RVA's slot so that the
        // probe can find it in constant time.
        c->branchAt_[rva - c->codeStart_] = uint32_t(c->branches_.size());
        // The fall-through address is the instruction's RVA plus its length; both counts start at
        // zero.
        c->branches_.push_back({rva, uint32_t(*target), rva + insn->size, 0, 0});
      }
      at += insn->size;
    }
  }

  // A function is kept only if its symbol lies in the code range and the line table has a place
  // for its RVA.
  for (const pe::Symbol& s : symbols.symbols())
    if (s.rva >= c->codeStart_ && s.rva < c->codeEnd_ && table->at(s.rva))
      c->functions_.push_back({std::string(symbols.name(s)), s.rva});
  return c;
}

Status Coverage::attach(machine::Engine& engine) {
  // Probe addresses are turned into RVAs with this engine's module base, so each engine needs its
  // own probe.
  auto probe = std::make_unique<Probe>(*this, engine.moduleBase());
  if (Status s = engine.attachProbe(*probe); !s) return s;
  // Kept only if the engine accepted it; otherwise it is freed when the function returns.
  probes_.push_back(std::move(probe));
  return Ok{};
}

uint64_t Coverage::hitsIn(uint32_t start, uint32_t end) const {
  uint64_t most = 0;
  // The result is the largest count, not the sum. For example, a range where one instruction ran 3
  // times and a loop body ran 10 times yields 10. The range is clamped to the code range, and an
  // empty range yields 0.
  for (uint32_t rva = std::max(start, codeStart_); rva < end && rva < codeEnd_; ++rva)
    most = std::max(most, hits_[rva - codeStart_]);
  return most;
}

}  // namespace gb::debug
