#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <map>
#include <sstream>

#include "cli/commands.h"
#include "cli/golden_frames.h"
#include "cli/interruption.h"
#include "cli/junit_report.h"
#include "cli/output_paths.h"
#include "cli/image_write_text.h"
#include "cli/script_play.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxScenarios = 10000;

struct Scripts {
  std::vector<std::string> paths;
  std::vector<std::string> skipped;  // "DIR/x.TXT: why it is not a scenario"
};

// Why a folder entry whose name ends in .txt in any case is no scenario,
// or empty when it is one.
std::string whyNotAScenario(const fs::path& entry) {
  if (entry.extension() != ".txt") return "only names ending in .txt (lower case) are scenarios";
  struct stat target {};
  if (::stat(entry.c_str(), &target) != 0) {
    if (errno == ELOOP) return "a loop of symbolic links";
    if (errno == ENOENT) return "a symbolic link to nothing";
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  if (S_ISREG(target.st_mode)) return "";
  if (S_ISDIR(target.st_mode)) return "a folder, not a script";
  if (S_ISFIFO(target.st_mode)) return "a FIFO, not a file";
  return "not a regular file";
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The scripts named: a folder stands for its *.txt scenarios, sorted; what
// looks like a scenario there but is not one is listed as skipped.
Result<Scripts> collectScripts(const std::vector<std::string>& paths) {
  Scripts scripts;
  for (const std::string& path : paths) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return Error{path + ": no such file or folder"};
    if (!fs::is_directory(status)) {
      scripts.paths.push_back(path);
      continue;
    }
    std::vector<std::string> found;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      if (lowerCase(it->path().extension().string()) != ".txt") continue;
      if (const std::string why = whyNotAScenario(it->path()); !why.empty()) {
        scripts.skipped.push_back(it->path().string() + ": " + why);
        continue;
      }
      if (found.size() == kMaxScenarios)
        return Error{path + ": more than " + std::to_string(kMaxScenarios) + " scenarios"};
      found.push_back(it->path().string());
    }
    if (ec) return Error{path + ": cannot list the folder: " + ec.message()};
    if (found.empty()) return Error{path + ": no scenarios (*.txt) in this folder"};
    std::sort(found.begin(), found.end());
    scripts.paths.insert(scripts.paths.end(), found.begin(), found.end());
  }
  if (scripts.paths.size() > kMaxScenarios) return Error{"more than " + std::to_string(kMaxScenarios) + " scenarios"};
  return scripts;
}

std::string secondsText(double seconds) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(3);
  text << seconds << " s";
  return text.str();
}

std::string limitText(double seconds) {
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
}

}  // namespace

int runTest(const TestOptions& options, std::ostream& out, std::ostream& err) {
  auto fail = [&](const std::string& message) {
    err << "gaugebench: " << message << "\n";
    return 1;
  };
  Result<Scripts> scripts = collectScripts(options.scripts);
  if (!scripts) return fail(scripts.error().message);
  for (const std::string& skipped : scripts->skipped) err << "gaugebench: skipped " << skipped << "\n";

  // With several scenarios each has its own golden and output folder, named
  // after the script; two scripts of one name would share them. Every
  // place a scenario writes is checked before the first one runs.
  const bool several = scripts->paths.size() > 1;
  const PlayOptions& play = options.play;
  std::map<std::string, std::string> names;  // scenario name -> the first script of that name
  std::vector<ScriptPlayOptions> runs;
  for (const std::string& script : scripts->paths) {
    Result<std::string> name = scenarioName(script);
    if (!name) return fail(name.error().message);
    // Same-named scenarios share DIR/<name>/ for --golden DIR, and for -o DIR
    // when both write frames there; their own golden folders (beside each
    // script) differ.
    if (several) {
      auto [other, fresh] = names.emplace(*name, script);
      if (!fresh && !play.goldenDir.empty())
        return fail(script + ": " + other->second + " is also named '" + *name + "'; their golden folders (" +
                    (fs::path(play.goldenDir) / *name).string() + ") would clash");
      if (!fresh && scriptWritesFrames(script) && scriptWritesFrames(other->second))
        return fail(script + ": " + other->second + " is also named '" + *name + "', and both write frames into " +
                    (fs::path(play.frameDir) / *name).string() + "; give one of them another name");
    }
    ScriptPlayOptions run = scriptPlayOptions(
        play, script, several ? (fs::path(play.frameDir) / *name).string() : play.frameDir,
        play.goldenDir.empty() ? "" : several ? (fs::path(play.goldenDir) / *name).string() : play.goldenDir);
    run.animation.clear();  // test writes no animation
    const std::string goldenDir = run.goldenDir.empty() ? defaultGoldenDir(script) : run.goldenDir;
    if (Status s = checkScenarioFolders(run.frameDir, goldenDir); !s) return fail(script + ": " + s.error().message);
    runs.push_back(std::move(run));
  }
  if (!options.junit.empty()) {
    std::vector<std::string> inputs = scripts->paths;
    inputs.push_back(play.path);
    if (Status s = checkOutputFile(options.junit); !s) return fail("--junit: " + s.error().message);
    if (Status s = refuseInputAsOutput(options.junit, inputs); !s) {
      err << "gaugebench: " << s.error().message << "\n";
      return 2;  // bad usage, as for any output named on the command line that is an input
    }
  }
  // The report on standard output leaves the progress lines to the error stream.
  std::ostream& progress = options.junit == kStandardOutput ? err : out;

  InterruptionWatch interruption;
  std::vector<ScenarioResult> results;
  std::size_t passed = 0;
  // A signal stops the scenario running at its next frame (or, arriving
  // between two, the next one before it starts), which is reported as
  // interrupted, and the suite with it.
  for (ScriptPlayOptions& run : runs) {
    if (int signal = interruption.signal()) {
      // Arrived between two scenarios: the next is the one interrupted.
      results.push_back({fs::path(run.script).stem().string(), run.script, 0.0, false,
                         run.script + ": interrupted by " + signalName(signal) + " before it started", true});
      progress << "STOP " << run.script << ": " << results.back().failure << "\n";
      break;
    }
    const std::string name = fs::path(run.script).stem().string();
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(options.timeout));
    run.keepGoing = [&]() -> Status {
      if (int signal = interruption.signal()) return Error{std::string("interrupted by ") + signalName(signal)};
      if (options.timeout > 0 && std::chrono::steady_clock::now() > deadline)
        return Error{"timed out after " + limitText(options.timeout) + " (--timeout)"};
      return Ok{};
    };
    std::ostringstream log;  // the event log is play's business
    ScriptPlayReport report = playScript(run, log);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    ScenarioResult result{name, run.script, seconds, report.status.ok(), ""};
    if (result.passed) {
      ++passed;
      progress << "ok   " << run.script << " (" << secondsText(seconds);
      if (run.mirror) progress << "; " << report.callsCompared << " module calls agreed";
      progress << ")\n";
    } else {
      result.failure = report.divergence ? *report.divergence : report.status.error().message;
      result.interrupted = interruption.signal() != 0;
      progress << (result.interrupted ? "STOP " : "FAIL ") << run.script << " (" << secondsText(seconds)
               << "): " << result.failure << "\n";
    }
    for (const std::string& note : report.goldenNotes) progress << "     " << note << "\n";
    if (report.imageWrites) progress << formatImageWrites(*report.imageWrites, "     ");
    progress.flush();  // each scenario's lines as it ends, also into a pipe
    results.push_back(std::move(result));
    if (results.back().interrupted) break;
  }
  const std::size_t failed = results.size() - passed;
  progress << passed << " passed, " << failed << " failed\n";
  if (!options.junit.empty())
    if (Status written = writeOutputFile(options.junit, junitReport("gaugebench", results)); !written)
      return fail(written.error().message);
  if (int signal = interruption.signal()) {
    err << "gaugebench: " << signalName(signal) << ": stopped after " << results.size() << " of " << runs.size()
        << " scenarios\n";
    return 128 + signal;
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace gb::cli
