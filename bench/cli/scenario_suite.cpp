#include "cli/scenario_suite.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "cli/bounded_text.h"
#include "reports/html_report.h"
#include "cli/image_write_text.h"
#include "reports/junit_report.h"
#include "cli/obsolete_goldens.h"
#include "support/debugger_pause.h"
#include "support/number_text.h"
#include "support/output_file.h"
#include "support/terminal_text.h"

namespace gb::cli {

namespace fs = std::filesystem;

namespace {

// The most of one scenario's log the reports keep.
constexpr std::size_t kMaxKeptLog = 1 << 20;

std::string secondsText(double seconds) { return formatSeconds(seconds) + " s"; }

// Asked at every frame: a signal or the time limit stops the scenario.
std::function<Status()> keepGoing(const TestOptions& options, const InterruptionWatch& interruption) {
  const auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(options.timeout));
  // The clock waits while a debugger holds the module stopped.
  const auto deadline = DebuggerPause::now() + limit;
  return [&options, &interruption, deadline]() -> Status {
    if (int signal = interruption.signal()) return Error{std::string("interrupted by ") + signalName(signal)};
    if (options.timeout > 0 && DebuggerPause::now() > deadline)
      return Error{"timed out after " + formatNumber(options.timeout) + " s (--timeout)"};
    return Ok{};
  };
}

// Plays one planned scenario (or fails it, when its script could not be
// read) and keeps what the reports need.
reports::ScenarioResult runScenario(const TestOptions& options, PlannedScenario& scenario,
                           const InterruptionWatch& interruption, std::ostream& progress) {
  ScriptPlayOptions& run = scenario.run;
  reports::ScenarioResult result{.name = scenario.name, .file = run.play.script, .reportFolder = scenario.reportFolder};
  const auto started = std::chrono::steady_clock::now();
  run.keepGoing = keepGoing(options, interruption);
  BoundedText kept(kMaxKeptLog);
  std::ostream log(&kept);  // the event log is play's business; the reports keep it
  if (scenario.script)
    result.play = playScript(run, *scenario.script, log);
  else
    result.play.outcome.status = scenario.script.error();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const scenario::ScenarioOutcome& outcome = result.play.outcome;
  result.passed = outcome.status.ok();
  if (result.passed) {
    progress << "ok   " << visibleText(run.play.script) << " (" << secondsText(result.seconds);
    if (run.play.engine.mirror) progress << "; " << outcome.callsCompared << " module calls agreed";
    progress << ")\n";
  } else {
    result.failure = outcome.divergence ? *outcome.divergence : outcome.status.error().message;
    result.interrupted = interruption.signal() != 0;
    progress << (result.interrupted ? "STOP " : "FAIL ") << visibleText(run.play.script) << " (" << secondsText(result.seconds)
             << "): " << result.failure << "\n";
  }
  result.notes = std::move(result.play.goldenNotes);
  if (scenario.script) {
    std::vector<std::string> obsolete = handleObsoleteGoldens(
        run.play.goldenDir, scenario.script->expectedFrames(), options.removeObsolete, scenario.goldensShared);
    result.notes.insert(result.notes.end(), obsolete.begin(), obsolete.end());
  }
  if (!result.play.animationNote.empty()) result.notes.push_back(result.play.animationNote);
  for (const std::string& note : result.notes) progress << "     " << note << "\n";
  if (result.play.imageWrites) progress << formatImageWrites(*result.play.imageWrites, "     ");
  progress.flush();  // each scenario's lines as it ends, also into a pipe
  result.log = kept.text();
  return result;
}

}  // namespace

Status makeReportFolders(const TestOptions& options) {
  for (const auto& [option, folder] :
       {std::pair{"--report", &options.report}, {"--animation-dir", &options.animationDir}})
    if (!folder->empty()) {
      std::error_code ec;
      fs::create_directories(*folder, ec);
      if (ec) return Error{std::string(option) + ": " + *folder + ": cannot create the folder: " + ec.message()};
    }
  return Ok{};
}

SuiteOutcome runSuite(const TestOptions& options, std::vector<PlannedScenario>& planned,
                      const InterruptionWatch& interruption, std::ostream& progress) {
  SuiteOutcome suite;
  const auto suiteStarted = std::chrono::steady_clock::now();
  // A signal stops the scenario running at its next frame (or, arriving
  // between two, the next one before it starts), which is reported as
  // interrupted, and the suite with it.
  for (PlannedScenario& scenario : planned) {
    if (int signal = interruption.signal()) {
      // Arrived between two scenarios: the next is the one interrupted.
      const std::string& script = scenario.run.play.script;
      reports::ScenarioResult stopped{.name = scenario.name, .file = script, .reportFolder = scenario.reportFolder};
      stopped.failure = script + ": interrupted by " + signalName(signal) + " before it started";
      stopped.interrupted = true;
      progress << "STOP " << visibleText(script) << ": " << stopped.failure << "\n";
      suite.results.push_back(std::move(stopped));
      break;
    }
    suite.results.push_back(runScenario(options, scenario, interruption, progress));
    suite.passed += suite.results.back().passed;
    if (suite.results.back().interrupted) break;
  }
  suite.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - suiteStarted).count();
  suite.signal = interruption.signal();
  return suite;
}

Status writeReports(const TestOptions& options, const SuiteOutcome& suite) {
  if (!options.junit.empty())
    if (Status written = writeOutputFile(options.junit, reports::junitReport("gaugebench", suite.results)); !written)
      return written;
  if (!options.report.empty())
    return reports::writeHtmlReport(
        options.report,
        {.module = options.play.path,
         .scale = options.play.scale,
         .seconds = suite.seconds,
         .coverage = suite.coverage,
         // Linked from the page: relative to it, so the folder can move with the file.
         .coverageFile = options.play.coverage.empty()
                             ? std::string()
                             : fs::relative(fs::absolute(options.play.coverage), fs::absolute(options.report)).string()},
        suite.results);
  return Ok{};
}

std::string countsText(const SuiteOutcome& suite) {
  return std::to_string(suite.passed) + " passed, " + std::to_string(suite.failed()) + " failed";
}

}  // namespace gb::cli
