#include "cli/scenario_suite.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <ostream>
#include <sstream>

#include "cli/bounded_text.h"
#include "cli/golden_acceptance.h"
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
  for (reports::FrameCheck& check : result.play.checks)
    if (!check.passed)
      check.acceptCommand = acceptCommand(options.play, run.play.script, run.play.goldenDir, scenario.name, check.name);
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

namespace {

// The scenario at `index` reported as stopped before it started.
reports::ScenarioResult stoppedBeforeStart(const PlannedScenario& scenario, int signal, std::ostream& progress) {
  const std::string& script = scenario.run.play.script;
  reports::ScenarioResult stopped{.name = scenario.name, .file = script, .reportFolder = scenario.reportFolder};
  stopped.failure = script + ": interrupted by " + signalName(signal) + " before it started";
  stopped.interrupted = true;
  progress << "STOP " << visibleText(script) << ": " << stopped.failure << "\n";
  return stopped;
}

// Scenarios handed out in order to `jobs` threads, each on its own module;
// each one's lines are printed whole, in the scenarios' order, as soon as
// every one before it has ended. A signal stops those running at their
// next frame, and none starts after it.
std::vector<std::optional<reports::ScenarioResult>> runInParallel(const TestOptions& options,
                                                                  std::vector<PlannedScenario>& planned,
                                                                  const InterruptionWatch& interruption,
                                                                  std::ostream& progress) {
  std::vector<std::optional<reports::ScenarioResult>> results(planned.size());
  std::vector<std::string> lines(planned.size());
  std::mutex mutex;
  std::size_t next = 0, printed = 0;
  auto work = [&] {
    for (;;) {
      std::size_t index;
      {
        std::lock_guard lock(mutex);
        if (next == planned.size() || interruption.signal()) return;
        index = next++;
      }
      std::ostringstream own;
      reports::ScenarioResult result = runScenario(options, planned[index], interruption, own);
      std::lock_guard lock(mutex);
      results[index] = std::move(result);
      lines[index] = own.str();
      for (; printed < planned.size() && results[printed]; ++printed) progress << lines[printed];
      progress.flush();
    }
  };
  std::vector<std::jthread> workers;
  for (unsigned i = 1; i < std::min<std::size_t>(options.jobs, planned.size()); ++i) workers.emplace_back(work);
  work();
  for (std::jthread& worker : workers) worker.join();
  return results;
}

}  // namespace

SuiteOutcome runSuite(const TestOptions& options, std::vector<PlannedScenario>& planned,
                      const InterruptionWatch& interruption, std::ostream& progress) {
  SuiteOutcome suite;
  const auto suiteStarted = std::chrono::steady_clock::now();
  // A signal stops the scenario running at its next frame (or, arriving
  // between two, the next one before it starts), which is reported as
  // interrupted, and the suite with it.
  if (options.jobs > 1) {
    std::vector<std::optional<reports::ScenarioResult>> results = runInParallel(options, planned, interruption, progress);
    for (std::size_t i = 0; i < results.size(); ++i) {
      if (!results[i]) {
        suite.results.push_back(stoppedBeforeStart(planned[i], interruption.signal(), progress));
        break;
      }
      suite.passed += results[i]->passed;
      suite.results.push_back(std::move(*results[i]));
    }
  } else {
    for (PlannedScenario& scenario : planned) {
      if (int signal = interruption.signal()) {
        // Arrived between two scenarios: the next is the one interrupted.
        suite.results.push_back(stoppedBeforeStart(scenario, signal, progress));
        break;
      }
      suite.results.push_back(runScenario(options, scenario, interruption, progress));
      suite.passed += suite.results.back().passed;
      if (suite.results.back().interrupted) break;
    }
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
