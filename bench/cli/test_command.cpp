#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <map>
#include <sstream>
#include <thread>

#include "cli/commands.h"
#include "cli/golden_frames.h"
#include "cli/interruption.h"
#include "cli/junit_report.h"
#include "cli/output_paths.h"
#include "cli/html_report.h"
#include "cli/script_play.h"
#include "cli/test_suite.h"
#include "support/file_stamp.h"
#include "support/number_text.h"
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

// "3 passed, 1 failed"
std::string countsText(const SuiteOutcome& suite) {
  return std::to_string(suite.passed) + " passed, " + std::to_string(suite.failed()) + " failed";
}

// The JUnit and HTML reports of a run, when asked for.
Status writeReports(const TestOptions& options, const SuiteOutcome& suite) {
  if (!options.junit.empty())
    if (Status written = writeOutputFile(options.junit, junitReport("gaugebench", suite.results)); !written)
      return written;
  if (!options.report.empty())
    return writeHtmlReport(options.report,
                           {.module = options.play.path, .scale = options.play.scale, .seconds = suite.seconds},
                           suite.results);
  return Ok{};
}

// Everything a run reads: a change to any of them is a reason to run again.
std::vector<std::string> watchedFiles(const TestOptions& options, const std::vector<PlannedScenario>& planned) {
  std::vector<std::string> files = {options.play.path};
  for (const PlannedScenario& scenario : planned) {
    files.push_back(scenario.run.script);
    files.push_back(scenario.goldenDir);  // a picture added or removed
    std::error_code ec;
    for (fs::directory_iterator it(scenario.goldenDir, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".png") files.push_back(it->path().string());
  }
  return files;
}

// --watch: one summary line per run, then a look at the files every
// quarter second until one has changed and holds still, or a signal comes.
int watchSuite(const TestOptions& options, std::vector<PlannedScenario>& planned, std::ostream& out,
               std::ostream& err) {
  InterruptionWatch interruption;
  std::ostringstream quiet;
  SettledChange<FileStamps> change;
  for (std::size_t round = 1;; ++round) {
    change.loaded(stampsOf(watchedFiles(options, planned)));
    quiet.str("");
    SuiteOutcome suite = runSuite(options, planned, interruption, quiet);
    out << "run " << round << ": " << countsText(suite) << " (" << formatSeconds(suite.seconds) << " s)";
    for (const ScenarioResult& result : suite.results)
      if (!result.passed) {
        out << "; first failure: " << result.failure;
        break;
      }
    out << std::endl;
    if (Status s = writeReports(options, suite); !s) err << "gaugebench: " << s.error().message << std::endl;
    while (!interruption.signal() && !change.shouldReload(stampsOf(watchedFiles(options, planned))))
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (int signal = interruption.signal()) {
      err << "gaugebench: " << signalName(signal) << ": stopped watching\n";
      return 128 + signal;
    }
  }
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
  std::vector<PlannedScenario> planned;
  for (const std::string& script : scripts->paths) {
    Result<std::string> name = scenarioName(script);
    if (!name) return fail(name.error().message);
    // Same-named scenarios share DIR/<name>/ for --golden DIR, and for -o DIR
    // when both write frames there, and DIR/<name>.webp for --animation-dir;
    // their own golden folders (beside each script) differ.
    if (several) {
      auto [other, fresh] = names.emplace(*name, script);
      if (!fresh && !play.goldenDir.empty())
        return fail(script + ": " + other->second + " is also named '" + *name + "'; their golden folders (" +
                    (fs::path(play.goldenDir) / *name).string() + ") would clash");
      if (!fresh && scriptWritesFrames(script) && scriptWritesFrames(other->second))
        return fail(script + ": " + other->second + " is also named '" + *name + "', and both write frames into " +
                    (fs::path(play.frameDir) / *name).string() + "; give one of them another name");
      if (!fresh && !options.animationDir.empty())
        return fail(script + ": " + other->second + " is also named '" + *name + "'; their animations (" +
                    (fs::path(options.animationDir) / (*name + ".webp")).string() + ") would clash");
    }
    ScriptPlayOptions run = scriptPlayOptions(
        play, script, several ? (fs::path(play.frameDir) / *name).string() : play.frameDir,
        play.goldenDir.empty() ? "" : several ? (fs::path(play.goldenDir) / *name).string() : play.goldenDir);
    run.animation.clear();
    if (!options.animationDir.empty()) {
      run.animation = (fs::path(options.animationDir) / (*name + ".webp")).string();
      run.animationIsEvidence = true;
    }
    if (!options.report.empty()) {
      run.pictureDir = (fs::path(options.report) / reportFolderName(planned.size(), *name)).string();
      run.trace = true;
    }
    const std::string goldenDir = run.goldenDir.empty() ? defaultGoldenDir(script) : run.goldenDir;
    if (Status s = checkScenarioFolders(run.frameDir, goldenDir); !s) return fail(script + ": " + s.error().message);
    // A folder named by --golden for one scenario may hold anything.
    const bool ownGoldens = play.goldenDir.empty() || several;
    planned.push_back({std::move(run), goldenDir, ownGoldens});
  }
  std::vector<std::string> inputs = scripts->paths;
  inputs.push_back(play.path);
  if (!options.junit.empty()) {
    if (Status s = checkOutputFile(options.junit); !s) return fail("--junit: " + s.error().message);
    if (Status s = refuseInputAsOutput(options.junit, inputs); !s) {
      err << "gaugebench: " << s.error().message << "\n";
      return 2;  // bad usage, as for any output named on the command line that is an input
    }
  }
  for (const auto& [option, folder] : {std::pair{"--report", &options.report}, {"--animation-dir", &options.animationDir}})
    if (!folder->empty()) {
      if (Status s = checkOutputFolder(*folder); !s) return fail(std::string(option) + ": " + s.error().message);
      std::error_code ec;
      fs::create_directories(*folder, ec);
      if (ec) return fail(std::string(option) + ": " + *folder + ": cannot create the folder: " + ec.message());
    }
  if (options.watch) return watchSuite(options, planned, out, err);

  // The report on standard output leaves the progress lines to the error stream.
  std::ostream& progress = options.junit == kStandardOutput ? err : out;
  InterruptionWatch interruption;
  SuiteOutcome suite = runSuite(options, planned, interruption, progress);
  progress << countsText(suite) << "\n";
  if (Status written = writeReports(options, suite); !written) return fail(written.error().message);
  if (!options.report.empty()) progress << "wrote " << (fs::path(options.report) / "index.html").string() << "\n";
  if (suite.signal) {
    err << "gaugebench: " << signalName(suite.signal) << ": stopped after " << suite.results.size() << " of "
        << planned.size() << " scenarios\n";
    return 128 + suite.signal;
  }
  return suite.failed() == 0 ? 0 : 1;
}

}  // namespace gb::cli
