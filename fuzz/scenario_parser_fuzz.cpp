// The scenario-script parser on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scenario/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Only a script the parser accepts has its steps walked; each step's text size is read, and
  // rejected text ends the run.
  auto scenario = gb::scenario::parseScenario(text, "fuzz.txt");
  if (scenario)
    for (const auto& step : scenario->steps) (void)step.text.size();
  return 0;
}
