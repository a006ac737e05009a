/*
 * Prints the two tables about the module: instructions per call and file size. Each function
 * measures first; on failure it prints the reason to stderr and returns false, which run turns
 * into exit status 1. When isQuandel is false, only counts and sizes are shown. When it is true,
 * each row is judged against kInstructionGoal and the total against kFileSizeGoal, with verdict's
 * wording.
 */
#include "stats/module_figures.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include "pe/pe_file.h"
#include "stats/file_size.h"
#include "stats/instruction_counts.h"

namespace gb::stats {

std::string verdict(bool met) { return met ? "met" : "MISSED"; }

bool printInstructions(const std::string& module, const std::string& symbols, bool isQuandel) {
  // Chooses the quandel.gau counting with its minimums, or the generic counting that names
  // routines from the symbol file. The symbols argument is used only by the generic counting.
  gb::Result<std::vector<RoutineCount>> rows =
      isQuandel ? countInstructions(module) : countInstructionsWithoutMinimums(module, symbols);
  if (!rows) {
    std::cerr << "gaugebench_stats: " << rows.error().message << "\n";
    return false;
  }
  std::printf("Instructions per call: the x86 instructions the emulator executed inside the module's\n"
              "image during one call of each routine (the host's services not counted).\n");
  if (!isQuandel) {
    std::printf("No minimums: those were counted by hand for quandel.gau alone.\n");
    std::printf("  %-38s %-28s %5s\n", "routine", "case", "count");
    for (const RoutineCount& r : *rows)
      std::printf("  %-38s %-28s %5llu\n", r.routine.c_str(), r.situation.c_str(), (unsigned long long)r.counted);
    std::printf("\n");
    return true;
  }
  std::printf("min: the fewest instructions that can do what the routine must, counted by hand for\n"
              "quandel.gau; ratio: count / min.\n");
  std::printf("  %-23s %-28s %5s %4s %6s  %s\n", "routine", "case", "count", "min", "ratio", "minimum made of");
  int misses = 0;
  double worst = 0.0;
  for (const RoutineCount& r : *rows) {
    // A row meets the goal when count / min is at most 1.25, with a 1e-9 slack against rounding.
    // For example, 10 counted against 8 gives 1.25 and is met, while 11 against 8 gives 1.375 and
    // is marked "!". A zero minimum gives ratio 0.
    const bool met = r.ratio() <= kInstructionGoal + 1e-9;
    misses += !met;
    worst = std::max(worst, r.ratio());
    std::printf("  %-23s %-28s %5llu %4llu %6.2f%s %s\n", r.routine.c_str(), r.situation.c_str(),
                (unsigned long long)r.counted, (unsigned long long)r.minimum, r.ratio(), met ? " " : "!",
                r.reasoning.c_str());
  }
  std::printf("quandel.gau's goal: every routine within %.2f x its minimum: %s (worst %.2f, %d over)\n\n",
              kInstructionGoal, verdict(misses == 0).c_str(), worst, misses);
  return true;
}

bool printFileSize(const std::string& module, bool isQuandel) {
  gb::Result<gb::pe::PeFile> file = gb::pe::loadPeFile(module);
  if (!file) {
    std::cerr << "gaugebench_stats: " << file.error().message << "\n";
    return false;
  }
  gb::Result<FileSize> size = measureFile(*file);
  if (!size) {
    std::cerr << "gaugebench_stats: " << module << ": " << size.error().message << "\n";
    return false;
  }
  std::string sections;
  // Joins the section names with single spaces, with no leading space.
  for (const std::string& name : size->sectionNames) sections += (sections.empty() ? "" : " ") + name;
  std::printf("Size: where the module file's bytes go, part by part.\n");
  std::printf("  %s: %llu bytes, file alignment %u, sections %s\n", module.c_str(),
              (unsigned long long)size->total, size->fileAlignment, sections.c_str());
  for (const SizePart& part : size->parts)
    std::printf("    %-52s %7llu%s\n", part.what.c_str(), (unsigned long long)part.bytes,
                part.padding ? "  (alignment)" : "");
  std::printf("    %-52s %7llu\n", "alignment waste in all", (unsigned long long)size->padding());
  if (!isQuandel) {
    std::printf("\n");
    return true;
  }
  std::printf("quandel.gau's goal: at most %llu bytes (bitmaps %llu of them): %s (%+lld bytes against the goal)\n\n",
              (unsigned long long)kFileSizeGoal, (unsigned long long)size->bitmaps(),
              verdict(size->total <= kFileSizeGoal).c_str(),
              (long long)size->total - (long long)kFileSizeGoal);
  return true;
}

}  // namespace gb::stats
