/*
 * Runs the planned scenarios in order, one playScript call each, and gathers their outcomes into a
 * SuiteOutcome for the summary and the reports. Each run gets a keepGoing check that polls the
 * shared signal watch and that scenario's own --timeout deadline. Its event log goes into a
 * bounded buffer kept for the reports. A progress line per scenario is flushed as it ends, and an
 * interruption ends the loop once the interrupted scenario is recorded.
 */
#include "cli/test_suite.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "cli/bounded_text.h"
#include "cli/image_write_text.h"
#include "cli/obsolete_goldens.h"
#include "support/number_text.h"
#include "support/terminal_text.h"

namespace gb::cli {

namespace fs = std::filesystem;

namespace {

// The most of one scenario's log the reports keep.
constexpr std::size_t kMaxKeptLog = 1 << 20;

std::string secondsText(double seconds) { return formatSeconds(seconds) + " s"; }

}  // namespace

SuiteOutcome runSuite(const TestOptions& options, std::vector<PlannedScenario>& planned,
                      const InterruptionWatch& interruption, std::ostream& progress) {
  SuiteOutcome suite;
  const auto suiteStarted = std::chrono::steady_clock::now();
  // A signal stops the scenario running at its next frame (or, arriving
  // between two, the next one before it starts), which is reported as
  // interrupted, and the suite with it.
  for (PlannedScenario& scenario : planned) {
    ScriptPlayOptions& run = scenario.run;
    // This is checked before each start, so a signal arriving between scenarios stops the suite
    // without starting another one.
    if (int signal = interruption.signal()) {
      // Arrived between two scenarios: the next is the one interrupted.
      ScenarioResult stopped{.name = fs::path(run.script).stem().string(), .file = run.script};
      stopped.failure = run.script + ": interrupted by " + signalName(signal) + " before it started";
      stopped.interrupted = true;
      progress << "STOP " << visibleText(run.script) << ": " << stopped.failure << "\n";
      suite.results.push_back(std::move(stopped));
      break;
    }
    const auto started = std::chrono::steady_clock::now();
    // The deadline is computed even when the timeout is 0, but keepGoing ignores it unless the
    // timeout is positive.
    const auto deadline = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(options.timeout));
    run.keepGoing = [&]() -> Status {
      // The signal is checked before the deadline, so a run that is both late and interrupted
      // reports the interruption.
      if (int signal = interruption.signal()) return Error{std::string("interrupted by ") + signalName(signal)};
      if (options.timeout > 0 && std::chrono::steady_clock::now() > deadline)
        return Error{"timed out after " + formatNumber(options.timeout) + " s (--timeout)"};
      return Ok{};
    };
    // The kept log holds at most kMaxKeptLog (1 << 20 = 1048576) of the scenario's output.
    BoundedText kept(kMaxKeptLog);
    std::ostream log(&kept);  // the event log is play's business; the reports keep it
    ScriptPlayReport report = playScript(run, log);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    ScenarioResult result{.name = fs::path(run.script).stem().string(),
                          .file = run.script,
                          .seconds = seconds,
                          .passed = report.status.ok()};
    if (result.passed) {
      ++suite.passed;
      progress << "ok   " << visibleText(run.script) << " (" << secondsText(seconds);
      if (run.mirror) progress << "; " << report.callsCompared << " module calls agreed";
      progress << ")\n";
    } else {
      // When a divergence is present, it replaces the status message as the failure text.
      result.failure = report.divergence ? *report.divergence : report.status.error().message;
      // A failure while a signal is set counts as interrupted: it prints STOP, and the loop ends
      // after this scenario.
      result.interrupted = interruption.signal() != 0;
      progress << (result.interrupted ? "STOP " : "FAIL ") << visibleText(run.script) << " (" << secondsText(seconds)
               << "): " << result.failure << "\n";
    }
    result.notes = report.goldenNotes;
    // Obsolete goldens are looked for only when the script parsed, since only then is its list of
    // expected frames used.
    if (report.parsed) {
      std::vector<std::string> obsolete = handleObsoleteGoldens(scenario.goldenDir, report.expectedFrames,
                                                                options.removeObsolete, scenario.ownGoldens);
      result.notes.insert(result.notes.end(), obsolete.begin(), obsolete.end());
    }
    if (!report.animationNote.empty()) result.notes.push_back(report.animationNote);
    for (const std::string& note : result.notes) progress << "     " << note << "\n";
    if (report.imageWrites) progress << formatImageWrites(*report.imageWrites, "     ");
    progress.flush();  // each scenario's lines as it ends, also into a pipe
    result.log = kept.text();
    // Each check's evidence files become the result's attachments, gathered before the checks
    // themselves are moved into the result.
    for (const FrameCheck& check : report.checks)
      result.attachments.insert(result.attachments.end(), check.evidence.begin(), check.evidence.end());
    result.checks = std::move(report.checks);
    result.trace = std::move(report.trace);
    if (report.animationWritten) result.animation = run.animation;
    suite.results.push_back(std::move(result));
    if (suite.results.back().interrupted) break;
  }
  suite.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - suiteStarted).count();
  // The signal is read again after the loop, so one arriving during the last scenario is still
  // reported.
  suite.signal = interruption.signal();
  return suite;
}

}  // namespace gb::cli
