/*
 * Drives `test --watch`. It lists the files a run reads, stamps them, runs a round, then polls
 * fresh stamps until a settled change or a signal, and starts again. The listing is recomputed on
 * every look, so scripts or pictures that appear or vanish join or leave the watched set.
 * SettledChange holds the stamps a round starts from and decides when newer stamps differ and have
 * held still; loaded must be called before each round so that round's starting state is the
 * baseline.
 */
#include "cli/suite_watch.h"
#include "cli/exit_status.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <thread>
#include <utility>

#include "cli/output_paths.h"
#include "cli/scenario_listing.h"
#include "cli/scenario_plan.h"
#include "cli/scenario_suite.h"
#include "host/gauge_host.h"
#include "support/file_stamp.h"
#include "support/number_text.h"
#include "support/terminal_text.h"

namespace gb::cli {

namespace fs = std::filesystem;

std::vector<std::string> watchedFiles(const TestOptions& options) {
  const PlayOptions& play = options.play;
  // The symbols file is watched even when not named, at the path the host derives from the
  // module's path.
  std::vector<std::string> files = {play.path,
                                    play.symbols.empty() ? host::GaugeHost::symbolsBeside(play.path) : play.symbols};
  Result<ScenarioListing> listing = listScenarios(options.scripts);
  if (!listing) {  // a path named is missing: watch for it to come back
    files.insert(files.end(), options.scripts.begin(), options.scripts.end());
    return files;
  }
  // The number of scripts is passed on so the golden folder found is the one a run of this many
  // scripts uses.
  const bool several = listing->scripts.size() > 1;
  for (const std::string& script : listing->scripts) {
    files.push_back(script);
    Result<std::string> name = scenarioName(script);
    if (!name) continue;
    std::error_code ec;
    const std::string golden = goldenFolderOf(play, script, *name, several).path;
    // Only .png files directly in the folder are listed. A missing or unreadable folder sets ec
    // and adds nothing, without any error.
    for (fs::directory_iterator it(golden, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".png") files.push_back(it->path().string());
  }
  return files;
}

std::optional<int> watchRound(const TestOptions& options, std::size_t round, const InterruptionWatch& interruption,
                              std::ostream& progress, std::ostream& err) {
  SuitePlan plan = planTest(options);
  for (const std::string& skipped : plan.skipped) err << "gaugebench: skipped " << skipped << "\n";
  // From here on, a refused plan and a failure to create the report folders are handled alike.
  Status ready = plan.refused ? Status(*plan.refused) : makeReportFolders(options);
  if (!ready) {
    // Only the first round can end the watch. A later failure becomes that round's line, and the
    // loop goes on waiting for the next change.
    if (round == 1) {
      err << "gaugebench: " << ready.error().message << std::endl;
      return plan.refused ? exitStatusOf(*plan.refused) : kExitFailure;
    }
    progress << "run " << round << ": not run: " << ready.error().message << std::endl;
    return std::nullopt;
  }
  // The per-scenario lines go into a buffer that is never read, so each round prints a single
  // summary line.
  std::ostringstream quiet;
  SuiteOutcome suite = runSuite(options, plan.scenarios, interruption, quiet);
  progress << "run " << round << ": " << countsText(suite) << " (" << formatSeconds(suite.seconds) << " s)";
  for (const reports::ScenarioResult& result : suite.results)
    if (!result.passed) {
      progress << "; first failure: " << result.failure;
      break;
    }
  progress << std::endl;
  if (Status s = writeReports(options, suite); !s) err << "gaugebench: " << s.error().message << std::endl;
  return std::nullopt;
}

std::string watchingLine(const TestOptions& options) {
  const std::vector<std::string> files = watchedFiles(options);
  std::size_t scenarios = 0, pictures = 0;
  if (Result<ScenarioListing> listing = listScenarios(options.scripts)) scenarios = listing->scripts.size();
  // Each comparison adds 1 for a .png path and 0 otherwise.
  for (const std::string& file : files) pictures += fs::path(file).extension() == ".png";
  auto count = [](std::size_t n, const char* one, const char* several) {
    return std::to_string(n) + " " + (n == 1 ? one : several);
  };
  return "watching " + visibleText(options.play.path) + " (and its symbols), " +
         count(scenarios, "scenario", "scenarios") + " and " + count(pictures, "golden picture", "golden pictures") +
         " for changes; Ctrl+C stops";
}

std::vector<std::string> changedFiles(const FileStamps& before, const FileStamps& after) {
  std::vector<std::string> changed;
  for (const auto& [path, stamp] : after)
    if (auto was = before.find(path); was == before.end() ? stamp.exists : !(was->second == stamp))
      changed.push_back(path);
  for (const auto& [path, stamp] : before)
    if (stamp.exists && !after.contains(path)) changed.push_back(path);
  return changed;
}

// One summary line per round, then a look at the files every quarter
// second until one has changed and holds still, or a signal comes; what
// changed is said before the round it starts.
int watchSuite(const TestOptions& options, std::ostream& progress, std::ostream& err) {
  InterruptionWatch interruption;
  SettledChange<FileStamps> change;
  progress << watchingLine(options) << std::endl;
  FileStamps now = stampsOf(watchedFiles(options));
  for (std::size_t round = 1;; ++round) {
    if (round > 1) {
      // Before the exchange, `now` holds the stamps the previous round started from, so the list
      // names what differs since then. An empty list means the files settled back to their earlier
      // stamps.
      const FileStamps before = std::exchange(now, stampsOf(watchedFiles(options)));
      std::string list;
      for (const std::string& path : changedFiles(before, now)) list += (list.empty() ? "" : ", ") + visibleText(path);
      progress << "changed " << (list.empty() ? "(back as it was)" : list) << std::endl;
    }
    change.loaded(now);
    // watchRound returns a status only when the first round cannot run, which ends the watch.
    if (std::optional<int> status = watchRound(options, round, interruption, progress, err)) return *status;
    while (!interruption.signal() && !change.shouldReload(stampsOf(watchedFiles(options))))
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (int signal = interruption.signal()) {
      err << "gaugebench: " << signalName(signal) << ": stopped watching\n";
      // As in a single run, a signal exits with 128 plus its number.
      return 128 + signal;
    }
  }
}

}  // namespace gb::cli
