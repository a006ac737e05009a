// Whether a module is quandel.gau, told by its records and not by its file
// name: the hand-counted instruction minimums and the size goal were made
// for its code and records alone, and mean nothing for another gauge.
#pragma once

#include <string>

#include "support/result.h"

namespace gb::stats {

// True when the module's gauge name, element chain (kinds and bitmap ids, in
// drawing order) and mouse areas (three handlers) are those of quandel.gau.
Result<bool> isQuandelModule(const std::string& modulePath);

}  // namespace gb::stats
