/*
 * Turns a run's scenario results into the data a self-contained HTML page reads, and writes that
 * page's embedded files beside it. writeHtmlReport walks each result and converts its frame checks
 * and traced steps to JSON with the helpers above it. Script and golden paths are rewritten
 * relative to the report folder. Picture names become URL-escaped addresses under the scenario's
 * own folder. The whole object is written as a JavaScript assignment in report-data.js.
 * reportPageFiles and reportFolderName give callers the same file and folder names this writer
 * uses, so the pictures a run writes land where the data points.
 */
#include "reports/html_report.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "embedded/report_page.h"
#include "support/output_file.h"

namespace gb::reports {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// An empty box is written as null rather than four numbers, so the page tests a single value for
// its absence.
json boxJson(const host::Box& box) {
  if (box.empty()) return nullptr;
  return {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}};
}

// A path segment as a URL takes it: '#', '?' and '%' in a script's name
// would otherwise end or garble the address.
std::string urlSegment(std::string_view segment) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : segment) {
    // Only RFC 3986 unreserved characters pass through; every other byte is percent-encoded,
    // including each byte of a multi-byte UTF-8 character.
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (unreserved) {
      encoded += char(c);
      continue;
    }
    encoded += '%';
    // High nibble, then low nibble: a space (0x20) becomes "%20" and '#' (0x23) becomes "%23".
    encoded += kHex[c >> 4];
    encoded += kHex[c & 15];
  }
  return encoded;
}

// A picture's address relative to the report, or null when there is none.
json pictureJson(const std::string& folder, std::string_view file) {
  if (file.empty()) return nullptr;
  // Folder and file are escaped separately so the joining "/" stays a separator, while a "/"
  // inside either name would become "%2F".
  return urlSegment(folder) + "/" + urlSegment(file);
}

// A path as seen from the report's folder, so that the report can be
// moved with what it names or published on its own.
std::string fromReport(const std::string& path, const std::string& reportDir) {
  std::error_code ec;
  // The error_code overloads keep a failing lookup of the working folder from throwing;
  // lexically_normal folds "." and ".." so both paths compare component by component.
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  const fs::path base = fs::absolute(reportDir, ec).lexically_normal();
  const fs::path relative = absolute.lexically_relative(base);
  // lexically_relative gives an empty path when no relative route exists, for example across
  // different root names, and then the absolute path is kept. Example: "/runs/a/s.gbs" seen from
  // "/runs/out" becomes "../a/s.gbs".
  return relative.empty() ? absolute.string() : relative.string();
}

// Unlike the picture fields, pixelKey is never null. It is the unescaped folder, a slash and the
// pixel script's name with two extensions dropped, so with no pixel script it is just the folder
// and a slash.
json checkJson(const FrameCheck& check, const std::string& folder, const std::string& reportDir) {
  return {{"name", check.name},
          {"line", check.line},
          {"passed", check.passed},
          {"golden", fromReport(check.golden, reportDir)},
          {"difference", check.difference},
          {"accepted", check.accepted},
          {"acceptCommand", check.acceptCommand},
          {"pixelScript", pictureJson(folder, check.pixelScript)},
          {"pixelKey", folder + "/" + fs::path(check.pixelScript).stem().stem().string()},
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

json stepJson(const StepTrace& step, const std::string& folder) {
  json variables = json::array();
  // Each variable is a two-element [name, value] array rather than an object member, which keeps
  // their order and any repeated names.
  for (const auto& [name, value] : step.variables) variables.push_back({name, value});
  return {{"line", step.line},
          {"text", step.text},
          {"log", step.log},
          {"logLeftOut", step.logLinesLeftOut},
          {"seconds", step.seconds},
          {"frame", pictureJson(folder, step.frame)},
          {"variables", variables}};
}

}  // namespace

// The embedded page's file names in table order, followed by the data file that writeHtmlReport
// writes last.
std::vector<std::string> reportPageFiles() {
  std::vector<std::string> files;
  for (const support::EmbeddedFile& file : kReportPage) files.emplace_back(file.name);
  files.emplace_back("report-data.js");
  return files;
}

std::string reportFolderName(std::size_t index, const std::string& name) {
  char number[24];
  // The index is 0-based and the folder number 1-based, padded to three digits: index 0 with
  // "lever-tour" gives "001-lever-tour", and index 999 gives "1000-…". The 24 bytes hold the
  // largest size_t's 20 digits, the dash and the NUL.
  std::snprintf(number, sizeof number, "%03zu-", index + 1);
  return number + name;
}

Status writeHtmlReport(const std::string& dir, const ReportSummary& summary,
                       const std::vector<ScenarioResult>& results) {
  json scenarios = json::array();
  std::size_t passed = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const ScenarioResult& r = results[i];
    // The bool adds 0 or 1. The failed count is later derived as total minus passed, so an
    // interrupted scenario counts as failed here.
    passed += r.passed;
    json checks = json::array(), steps = json::array();
    // Checks get the report folder for their picture addresses and the report directory for their
    // golden paths.
    for (const FrameCheck& check : r.play.checks) checks.push_back(checkJson(check, r.reportFolder, dir));
    for (const StepTrace& step : r.play.trace) steps.push_back(stepJson(step, r.reportFolder));
    // The animation address is given only when the run wrote the report's copy, always under the
    // fixed kReportAnimationFile name; otherwise it is null.
    scenarios.push_back({{"name", r.name},
                         {"file", fromReport(r.file, dir)},
                         {"passed", r.passed},
                         {"interrupted", r.interrupted},
                         {"failure", r.failure},
                         {"seconds", r.seconds},
                         {"notes", r.notes},
                         {"steps", steps},
                         {"checks", checks},
                         {"animation", r.play.reportAnimation ? pictureJson(r.reportFolder, kReportAnimationFile)
                                                              : json(nullptr)}});
  }
  // Coverage is null when no summary line was asked for; otherwise it pairs the summary with its
  // tracefile path as seen from the report.
  const json data = {{"module", fromReport(summary.module, dir)},
                     {"coverage", summary.coverage.empty() ? json(nullptr)
                                                           : json{{"summary", summary.coverage},
                                                                  {"file", fromReport(summary.coverageFile, dir)}}},
                     {"scale", summary.scale},
                     {"seconds", summary.seconds},
                     {"passed", passed},
                     {"failed", results.size() - passed},
                     {"scenarios", scenarios}};
  // A script, not JSON to fetch: a page opened from a file may not fetch.
  // "</" is escaped so no text of a scenario can end the script early.
  std::string text = data.dump(1, ' ', false, json::error_handler_t::replace);
  // Each "</" becomes "<\/", which a JavaScript string reads back as "</". The search resumes
  // three characters on, past the text just written. In JSON "</" can only occur inside strings,
  // so the data's meaning is unchanged.
  for (std::size_t at = 0; (at = text.find("</", at)) != std::string::npos; at += 3) text.replace(at, 2, "<\\/");
  // Page files are written first and the first failed write returns at once, so report-data.js is
  // written only after every page file succeeded.
  for (const support::EmbeddedFile& file : kReportPage)
    if (Status s = writeOutputFile((fs::path(dir) / file.name).string(), file.bytes); !s) return s;
  // The data file assigns the whole object to the global window.gaugebenchReport when the page
  // loads it as a script.
  return writeOutputFile((fs::path(dir) / "report-data.js").string(), "window.gaugebenchReport = " + text + ";\n");
}

}  // namespace gb::reports
