// The figures and the lcov tracefile of a run's coverage.
#include <functional>
#include <map>
#include <sstream>

#include "debug/coverage.h"

namespace gb::debug {
namespace {

// One source line: its largest instruction count and the conditional branches that lie on it.
struct LineCount {
  uint64_t hits = 0;
  std::vector<const Coverage::Branch*> branches;
};
struct SourceFile {
  std::map<uint32_t, LineCount> lines;
  std::vector<std::pair<uint32_t, const Coverage::Function*>> functions;  // with their lines
};

// Figures and tracefile are built from one layout: each source file's
// lines with their counts and branches, and its functions.
using Layout = std::map<std::string, SourceFile>;

// std::map keys keep files sorted by name and lines by number, so the figures and the tracefile
// always come out in the same order. hitsIn is passed in because it is a private member of
// Coverage.
Layout layOut(const pe::LineTable& lines, const std::vector<Coverage::Branch>& branches,
                     const std::vector<Coverage::Function>& functions,
                     const std::function<uint64_t(uint32_t, uint32_t)>& hitsIn) {
  Layout files;
  const std::vector<pe::LineRow>& rows = lines.rows();
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    const pe::LineRow& row = rows[i];
    if (row.endSequence || row.line == 0 || rows[i + 1].rva <= row.rva) continue;
    LineCount& line = files[lines.files()[row.file]].lines[row.line];
    // Several rows can map to one line; the line keeps the largest count among them.
    line.hits = std::max(line.hits, hitsIn(row.rva, rows[i + 1].rva));
  }
  for (const Coverage::Branch& b : branches)
    if (std::optional<pe::SourcePlace> place = lines.at(b.rva))
      files[std::string(place->file)].lines[place->line].branches.push_back(&b);
  // A routine by the line that defines it, else by its first instruction's.
  for (const Coverage::Function& f : functions)
    if (std::optional<pe::SourcePlace> place = lines.routineAt(f.rva) ? lines.routineAt(f.rva) : lines.at(f.rva))
      files[std::string(place->file)].functions.push_back({place->line, &f});
  return files;
}

}  // namespace

// Each line counts once and each branch twice, once for each way. A function counts as hit when
// its first instruction ran.
CoverageFigures Coverage::figures() const {
  CoverageFigures figures;
  auto hits = [this](uint32_t a, uint32_t b) { return hitsIn(a, b); };
  for (const auto& [name, file] : layOut(*lines_, branches_, functions_, hits)) {
    for (const auto& [number, line] : file.lines) {
      ++figures.lines;
      figures.linesHit += line.hits > 0;
      for (const Branch* b : line.branches) {
        figures.branches += 2;
        figures.branchesTaken += (b->jumped > 0) + (b->fellThrough > 0);
      }
    }
    for (const auto& [line, f] : file.functions) {
      ++figures.functions;
      figures.functionsHit += hitsIn(f->rva, f->rva + 1) > 0;
    }
  }
  return figures;
}

std::string Coverage::tracefile() const {
  std::ostringstream out;
  auto hits = [this](uint32_t a, uint32_t b) { return hitsIn(a, b); };
  for (const auto& [name, file] : layOut(*lines_, branches_, functions_, hits)) {
    // One lcov record for each source file, with an empty test name, ended by end_of_record.
    out << "TN:\nSF:" << name << "\n";
    size_t functionsHit = 0;
    // Every FN line is written before any FNDA line, and each function is placed at the line
    // chosen in layOut.
    for (const auto& [line, f] : file.functions) out << "FN:" << line << "," << f->name << "\n";
    for (const auto& [line, f] : file.functions) {
      const uint64_t count = hitsIn(f->rva, f->rva + 1);
      functionsHit += count > 0;
      out << "FNDA:" << count << "," << f->name << "\n";
    }
    out << "FNF:" << file.functions.size() << "\nFNH:" << functionsHit << "\n";
    size_t branches = 0, taken = 0, linesHit = 0;
    for (const auto& [number, line] : file.lines) {
      // The block number restarts at 0 on each line. Way 0 is the jump and way 1 the fall-through,
      // so a line with two branches writes blocks 0 and 1, each with two ways.
      unsigned block = 0;
      for (const Branch* b : line.branches) {
        // A branch whose instruction never ran has no count for either way.
        const bool ran = hitsIn(b->rva, b->rva + 1) > 0;
        for (int way = 0; way < 2; ++way) {
          const uint64_t count = way == 0 ? b->jumped : b->fellThrough;
          out << "BRDA:" << number << "," << block << "," << way << ","
              << (ran ? std::to_string(count) : std::string("-")) << "\n";
          ++branches;
          taken += count > 0;
        }
        ++block;
      }
    }
    out << "BRF:" << branches << "\nBRH:" << taken << "\n";
    // DA lines repeat the order of the BRDA pass, so LF is the number of distinct lines in this
    // file.
    for (const auto& [number, line] : file.lines) {
      out << "DA:" << number << "," << line.hits << "\n";
      linesHit += line.hits > 0;
    }
    out << "LF:" << file.lines.size() << "\nLH:" << linesHit << "\nend_of_record\n";
  }
  return out.str();
}

}  // namespace gb::debug
