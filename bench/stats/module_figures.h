// The figures about the module itself: instructions per call of each routine
// and where the file's bytes go, with quandel.gau's own minimums and goals
// when the module is quandel.gau.
#pragma once

#include <string>

namespace gb::stats {

// "met" or "MISSED", as every goal line prints it.
std::string verdict(bool met);

// Print the table; false (with the reason on stderr) when the module cannot be measured.
bool printInstructions(const std::string& module, const std::string& symbols, bool isQuandel);
bool printFileSize(const std::string& module, bool isQuandel);

}  // namespace gb::stats
