// The JUnit XML report CI systems read: one test suite, one test case per
// scenario, a failure element with the message where one failed, an error
// element where one was interrupted before it could finish. Each case's
// <system-out> holds its log, then one "[[ATTACHMENT|path]]" line per
// failure picture, a form several CI servers show as attached files.
#pragma once

#include <string>
#include <vector>

#include "reports/scenario_result.h"

namespace gb::reports {


// The whole document. Text that is not valid UTF-8, or holds characters XML
// cannot carry, is written with U+FFFD in their place.
std::string junitReport(const std::string& suite, const std::vector<ScenarioResult>& results);

}  // namespace gb::reports
