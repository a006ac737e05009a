#include <algorithm>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <set>
#include <sstream>

#include "cli/commands.h"
#include "cli/junit_report.h"
#include "cli/scenario_run.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxScenarios = 10000;

// The scripts named: a folder stands for its *.txt scenarios, sorted.
Result<std::vector<std::string>> collectScripts(const std::vector<std::string>& paths) {
  std::vector<std::string> scripts;
  for (const std::string& path : paths) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return Error{path + ": no such file or folder"};
    if (!fs::is_directory(status)) {
      scripts.push_back(path);
      continue;
    }
    std::vector<std::string> found;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".txt" || !it->is_regular_file(ec)) continue;
      if (found.size() == kMaxScenarios)
        return Error{path + ": more than " + std::to_string(kMaxScenarios) + " scenarios"};
      found.push_back(it->path().string());
    }
    if (ec) return Error{path + ": cannot list the folder: " + ec.message()};
    if (found.empty()) return Error{path + ": no scenarios (*.txt) in this folder"};
    std::sort(found.begin(), found.end());
    scripts.insert(scripts.end(), found.begin(), found.end());
  }
  if (scripts.size() > kMaxScenarios) return Error{"more than " + std::to_string(kMaxScenarios) + " scenarios"};
  return scripts;
}

std::string secondsText(double seconds) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(3);
  text << seconds << " s";
  return text.str();
}

}  // namespace

int runTest(const TestOptions& options, std::ostream& out, std::ostream& err) {
  auto fail = [&](const std::string& message) {
    err << "gaugebench: " << message << "\n";
    return 1;
  };
  Result<std::vector<std::string>> scripts = collectScripts(options.scripts);
  if (!scripts) return fail(scripts.error().message);

  // With several scenarios each has its own golden and output folder, named
  // after the script; two scripts of one name would share them.
  const bool several = scripts->size() > 1;
  std::set<std::string> names;
  for (const std::string& script : *scripts) {
    const std::string name = fs::path(script).stem().string();
    if (several && !names.insert(name).second)
      return fail(script + ": another scenario is also named '" + name + "'; their golden folders would clash");
  }
  if (!options.junit.empty()) {
    std::vector<std::string> inputs = *scripts;
    inputs.push_back(options.play.path);
    if (Status s = refuseInputAsOutput(options.junit, inputs); !s) return fail(s.error().message);
  }

  std::vector<ScenarioResult> results;
  std::size_t passed = 0;
  for (const std::string& script : *scripts) {
    const std::string name = fs::path(script).stem().string();
    const PlayOptions& play = options.play;
    ScenarioRunOptions run = scenarioRunOptions(
        play, script, several ? (fs::path(play.frameDir) / name).string() : play.frameDir,
        play.goldenDir.empty() ? "" : several ? (fs::path(play.goldenDir) / name).string() : play.goldenDir);
    run.animation.clear();  // test writes no animation
    std::ostringstream log;  // the event log is play's business
    const auto started = std::chrono::steady_clock::now();
    ScenarioRunReport report = runScenarioScript(run, log);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    ScenarioResult result{name, script, seconds, report.status.ok(), ""};
    if (result.passed) {
      ++passed;
      out << "ok   " << script << " (" << secondsText(seconds);
      if (run.mirror) out << "; " << report.callsCompared << " module calls agreed";
      out << ")\n";
    } else {
      result.failure = report.divergence ? *report.divergence : report.status.error().message;
      out << "FAIL " << script << " (" << secondsText(seconds) << "): " << result.failure << "\n";
    }
    for (const std::string& note : report.goldenNotes) out << "     " << note << "\n";
    std::istringstream writes(report.writeReport);
    for (std::string line; std::getline(writes, line);) out << "     " << line << "\n";
    results.push_back(std::move(result));
  }
  const std::size_t failed = results.size() - passed;
  out << passed << " passed, " << failed << " failed\n";
  if (!options.junit.empty())
    if (Status written = writeFileAtomically(options.junit, junitReport("gaugebench", results)); !written)
      return fail(written.error().message);
  return failed == 0 ? 0 : 1;
}

}  // namespace gb::cli
