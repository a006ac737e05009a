/*
 * Writes a static HTML report. Each scenario result becomes a JSON object with its steps and frame
 * checks and, when it failed, a copy of its animation. The whole report is written as a script
 * that sets one global variable, placed beside the embedded page files. Picture paths are relative
 * to the report folder and point into each scenario's numbered folder from reportFolderName.
 */
#include "cli/html_report.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "embedded/report_page.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json boxJson(const panel::Box& box) {
  // An empty box is written as null, not as zero coordinates.
  if (box.empty()) return nullptr;
  return {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}};
}

// A picture's path relative to the report, or null when there is none.
json pictureJson(const std::string& folder, const std::string& file) {
  if (file.empty()) return nullptr;
  // The path is joined with '/' for the page, whatever the platform's separator.
  return folder + "/" + file;
}

json checkJson(const FrameCheck& check, const std::string& folder) {
  return {{"name", check.name},
          {"line", check.line},
          {"passed", check.passed},
          {"golden", check.golden},
          {"pixels", check.pixels},
          {"tolerance", check.tolerance},
          {"box", boxJson(check.box)},
          {"width", check.width},
          {"height", check.height},
          {"message", check.message},
          {"expected", pictureJson(folder, check.expectedPicture)},
          {"actual", pictureJson(folder, check.actualPicture)},
          {"diff", pictureJson(folder, check.diffPicture)}};
}

json stepJson(const StepTrace& step) {
  return {{"line", step.line},
          {"text", step.text},
          {"log", step.log},
          {"logLeftOut", step.logLinesLeftOut},
          {"seconds", step.seconds}};
}

// A failed scenario's animation, copied into its folder; its path in the report.
Result<json> animationJson(const std::string& dir, const std::string& folder, const ScenarioResult& result) {
  // Passing scenarios and those with no animation get null, and no folder is made for them.
  if (result.passed || result.animation.empty()) return json(nullptr);
  const fs::path target = fs::path(dir) / folder;
  std::error_code ec;
  fs::create_directories(target, ec);
  // The copy runs only when the folder was made; either failure is reported against the target
  // path. Overwriting lets a rerun fill the same report folder.
  if (!ec) fs::copy_file(result.animation, target / "run.webp", fs::copy_options::overwrite_existing, ec);
  if (ec) return Error{(target / "run.webp").string() + ": cannot copy the animation: " + ec.message()};
  return json(folder + "/run.webp");
}

}  // namespace

std::string reportFolderName(std::size_t index, const std::string& name) {
  char number[24];
  // Numbering starts at 1 and pads to three digits, so index 0 named "tour" gives "001-tour", and
  // folders sort in run order up to 999.
  std::snprintf(number, sizeof number, "%03zu-", index + 1);
  return number + name;
}

Status writeHtmlReport(const std::string& dir, const ReportSummary& summary,
                       const std::vector<ScenarioResult>& results) {
  json scenarios = json::array();
  std::size_t passed = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const ScenarioResult& r = results[i];
    // A bool adds 0 or 1.
    passed += r.passed;
    const std::string folder = reportFolderName(i, r.name);
    json checks = json::array(), steps = json::array();
    for (const FrameCheck& check : r.checks) checks.push_back(checkJson(check, folder));
    for (const StepTrace& step : r.trace) steps.push_back(stepJson(step));
    // The first animation that cannot be copied stops the report before any page or data file is
    // written.
    Result<json> animation = animationJson(dir, folder, r);
    if (!animation) return animation.error();
    scenarios.push_back({{"name", r.name},
                         {"file", r.file},
                         {"passed", r.passed},
                         {"interrupted", r.interrupted},
                         {"failure", r.failure},
                         {"seconds", r.seconds},
                         {"notes", r.notes},
                         {"steps", steps},
                         {"checks", checks},
                         {"animation", *animation}});
  }
  const json data = {{"module", summary.module},
                     {"scale", summary.scale},
                     {"seconds", summary.seconds},
                     {"passed", passed},
                     {"failed", results.size() - passed},
                     {"scenarios", scenarios}};
  // A script, not JSON to fetch: a page opened from a file may not fetch.
  // "</" is escaped so no text of a scenario can end the script early.
  std::string text = data.dump(1, ' ', false, json::error_handler_t::replace);
  // Each "</" becomes "<\/", which JavaScript reads back as the same text; the search resumes
  // three characters on, past the inserted backslash.
  for (std::size_t at = 0; (at = text.find("</", at)) != std::string::npos; at += 3) text.replace(at, 2, "<\\/");
  // The page files are written first and the data file last; the first write that fails ends the
  // report.
  for (const support::EmbeddedFile& file : kReportPage)
    if (Status s = writeOutputFile((fs::path(dir) / file.name).string(), file.bytes); !s) return s;
  return writeOutputFile((fs::path(dir) / "report-data.js").string(), "window.gaugebenchReport = " + text + ";\n");
}

}  // namespace gb::cli
