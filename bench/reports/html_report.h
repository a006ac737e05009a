// `test --report DIR`: a self-contained HTML report of a run, readable from
// the folder alone (no network): DIR/index.html with its script and style
// beside it, the run's data as DIR/report-data.js, and each scenario's
// pictures (and, for a failed one, its animation) in a folder of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "reports/scenario_result.h"
#include "support/result.h"

namespace gb::reports {

struct ReportSummary {
  std::string module;
  int scale = 1;
  double seconds = 0.0;  // the whole run
  std::string coverage;      // --coverage's summary line, when asked
  std::string coverageFile;  // its tracefile, relative to the report's folder
};

// The folder of the `index`th scenario (0-based) inside the report:
// "001-lever-tour". Numbered, so same-named scenarios do not share one.
std::string reportFolderName(std::size_t index, const std::string& name);

// The files of the page itself, directly in DIR: index.html, its script and
// style sheet, and the run's data (report-data.js).
std::vector<std::string> reportPageFiles();

// A failed scenario's animation, in its folder of the report.
inline constexpr std::string_view kReportAnimationFile = "run.webp";

// Writes the page, its assets and the data; the pictures and a failed
// scenario's animation are already there (its run wrote them).
Status writeHtmlReport(const std::string& dir, const ReportSummary& summary,
                       const std::vector<ScenarioResult>& results);

}  // namespace gb::reports
