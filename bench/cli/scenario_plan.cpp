/*
 * Plans `play` and `test` runs before any step runs. Each scenario gets its name, its parsed
 * script, and its frame, golden, animation and report paths. `test` also checks the scenarios
 * against one another: golden folders that lead to one place, same names that would share frames
 * or animations, and the scripts' total size. Every path then goes into a RunPaths for
 * checkRunPaths. The first problem turns the plan into one with only `refused` set, of Usage kind
 * for a checkRunPaths clash and Failure otherwise.
 */
#include "cli/scenario_plan.h"

#include <filesystem>
#include <map>
#include <unordered_map>

#include "reports/golden_frames.h"
#include "reports/html_report.h"
#include "cli/output_paths.h"
#include "cli/run_paths.h"
#include "cli/scenario_listing.h"
#include "host/gauge_host.h"
#include "support/output_file.h"

namespace gb::cli {

namespace fs = std::filesystem;

namespace {

SuitePlan refused(std::string message, ErrorKind kind = ErrorKind::Failure) {
  SuitePlan plan;
  plan.refused = Error{std::move(message), kind};
  return plan;
}

// Whether the scenario writes into its frame folder: a `frame` step, or an
// `expect frame` step (whose failure leaves pictures there). A script that
// cannot be read or parsed writes nothing: its run fails first.
bool writesFrames(const PlannedScenario& scenario) {
  // A script that failed to load counts as writing no frames.
  return scenario.script && (!scenario.script->written.empty() || !scenario.script->judged.empty());
}

// What every scenario reads besides its script: the module and its symbols.
void addModuleInputs(const PlayOptions& play, RunPaths& paths) {
  paths.inputs.push_back(play.path);
  // With no symbols named, the file the host finds beside the module is the input.
  paths.inputs.push_back(play.symbols.empty() ? host::GaugeHost::symbolsBeside(play.path) : play.symbols);
}

// What one scenario reads, and every file it may write.
void addScenarioPaths(const PlannedScenario& scenario, const std::string& animationOption, RunPaths& paths) {
  const PlayOptions& run = scenario.run.play;
  const std::string of = " of " + run.script;  // "frame rest of tour.txt"
  paths.inputs.push_back(run.script);
  // The golden folder is recorded even when the script did not load, so no output may land in it.
  paths.goldenFolders.push_back({run.goldenDir, run.script});
  if (!run.animation.empty()) paths.files.push_back({run.animation, animationOption});
  // Without a parsed script only the script, the golden folder and the animation are known.
  if (!scenario.script) return;
  const LoadedScript& script = *scenario.script;
  const fs::path frames(run.frameDir);
  // Only a script that writes frames claims its frame folder as an output folder.
  if (writesFrames(scenario)) paths.folders.push_back({run.frameDir, "the frames" + of});
  for (const std::string& name : script.written)
    paths.files.push_back({(frames / (name + ".png")).string(), "frame " + name + of});
  // Which checks fail is known only after the run, so each expected frame reserves every picture
  // file a failed check could leave.
  for (const std::string& name : script.expectedFrames())
    for (const std::string& file : reports::checkPictureFiles(name))
      paths.files.push_back({(frames / file).string(), "the pictures of a failed expect frame " + name + of});
  if (scenario.run.pictureDir.empty()) return;
  const fs::path pictures(scenario.run.pictureDir);
  paths.folders.push_back({pictures.string(), "--report for " + run.script});
  // Report pictures are named from each judged frame's index and name.
  for (std::size_t i = 0; i < script.judged.size(); ++i)
    for (const std::string& file : reports::checkPictureFiles(reports::reportPictureStem(i, script.judged[i])))
      paths.files.push_back({(pictures / file).string(), "--report for " + run.script});
  if (!scenario.run.reportAnimation.empty())
    paths.files.push_back({scenario.run.reportAnimation, "--report for " + run.script});
}

PlannedScenario planTestScenario(const TestOptions& options, const std::string& script, const std::string& name,
                                 bool several, std::size_t index, GoldenOwnership& ownership) {
  const GoldenFolder golden = goldenFolderOf(options.play, script, name, several);
  PlannedScenario scenario{.name = name, .run = {.play = options.play, .folderModel = true}, .script = loadScript(script)};
  PlayOptions& run = scenario.run.play;
  run.script = script;
  // With one scenario, frames go straight into -o DIR; with several, into DIR/<name>, so -o out
  // with tour.txt and lever.txt gives out/tour and out/lever.
  run.frameDir = several ? (fs::path(options.play.frameDir) / name).string() : options.play.frameDir;
  run.goldenDir = golden.path;
  // play's --animation is cleared; a test run writes animations only through --animation-dir, one
  // per scenario.
  run.animation.clear();
  if (!options.animationDir.empty()) {
    run.animation = (fs::path(options.animationDir) / (name + ".webp")).string();
    scenario.run.animationIsEvidence = true;
  }
  if (!options.report.empty()) {
    // index is the scenario's position in the plan, and it numbers the report folder.
    scenario.reportFolder = reports::reportFolderName(index, name);
    scenario.run.pictureDir = (fs::path(options.report) / scenario.reportFolder).string();
    // The report is built from the step trace, so --report turns tracing on.
    scenario.run.trace = true;
    if (!options.animationDir.empty())
      scenario.run.reportAnimation = (fs::path(scenario.run.pictureDir) / reports::kReportAnimationFile).string();
  }
  scenario.goldensShared = ownership.whyShared(script, name, golden.path, golden.choice);
  return scenario;
}

// Same-named scenarios share DIR/<name>/ for --golden DIR (found with the
// golden folders that are one place, below), and for -o DIR when both write
// frames there, and DIR/<name>.webp for --animation-dir; their own golden
// folders (beside each script) differ.
Status refuseSameNames(const TestOptions& options, const PlannedScenario& first, const PlannedScenario& second) {
  const std::string& name = second.name;
  const std::string clash = second.run.play.script + ": " + first.run.play.script + " is also named '" + name + "'";
  // Reached only with two scenarios, so `several` holds and both would use frameDir/<name>.
  if (writesFrames(first) && writesFrames(second))
    return Error{clash + ", and both write frames into " + (fs::path(options.play.frameDir) / name).string() +
                 "; give one of them another name"};
  if (!options.animationDir.empty())
    return Error{clash + "; their animations (" + (fs::path(options.animationDir) / (name + ".webp")).string() +
                 ") would clash"};
  return Ok{};
}

// The options' own checks: each can be what it names.
Status checkTestOutputs(const TestOptions& options) {
  // -o is checked even when no script writes frames.
  if (Status s = checkOutputFolder(options.play.frameDir); !s) return withContext("-o", s.error());
  if (!options.junit.empty())
    if (Status s = checkOutputFile(options.junit); !s) return withContext("--junit", s.error());
  for (const auto& [option, folder] :
       {std::pair{"--report", &options.report}, {"--animation-dir", &options.animationDir}})
    if (!folder->empty())
      if (Status s = checkOutputFolder(*folder); !s) return withContext(option, s.error());
  return Ok{};
}

RunPaths testRunPaths(const TestOptions& options, const std::vector<std::string>& listedFolders,
                      const std::vector<PlannedScenario>& scenarios) {
  // Listed folders make any .txt output there a scenario clash.
  RunPaths paths{.listedFolders = listedFolders};
  addModuleInputs(options.play, paths);
  if (!options.junit.empty()) paths.files.push_back({options.junit, "--junit"});
  if (!options.report.empty()) {
    paths.folders.push_back({options.report, "--report"});
    for (const std::string& file : reports::reportPageFiles())
      paths.files.push_back({(fs::path(options.report) / file).string(), "--report"});
  }
  if (!options.animationDir.empty()) paths.folders.push_back({options.animationDir, "--animation-dir"});
  for (const PlannedScenario& scenario : scenarios)
    addScenarioPaths(scenario, "--animation-dir for " + scenario.run.play.script, paths);
  return paths;
}

}  // namespace

GoldenFolder goldenFolderOf(const PlayOptions& play, const std::string& script, const std::string& name,
                            bool several) {
  if (play.goldenDir.empty()) return {reports::defaultGoldenDir(script), GoldenFolderChoice::BesideScript};
  // With --golden g and several scenarios, tour.txt gets g/tour; with one scenario, g itself.
  if (several) return {(fs::path(play.goldenDir) / name).string(), GoldenFolderChoice::NamedForEach};
  return {play.goldenDir, GoldenFolderChoice::NamedForOne};
}

SuitePlan planPlay(const PlayOptions& options) {
  Result<std::string> name = scenarioName(options.script);
  // Planning stops at the first problem and refuses the whole run.
  if (!name) return refused(name.error().message);
  if (!options.animation.empty())
    if (Status s = checkOutputFile(options.animation); !s) return refused(s.error().message);
  PlannedScenario scenario{.name = *name, .run = {.play = options}, .script = loadScript(options.script)};
  // Unlike test, play refuses at once when its one script cannot be read or parsed.
  if (!scenario.script) return refused(scenario.script.error().message);
  PlayOptions& run = scenario.run.play;
  // several is false, so --golden DIR is the golden folder itself.
  run.goldenDir = goldenFolderOf(options, options.script, *name, false).path;
  if (writesFrames(scenario))
    if (Status s = checkScenarioFolders(run.frameDir, run.goldenDir); !s) return refused(s.error().message);
  RunPaths paths;
  addModuleInputs(options, paths);
  addScenarioPaths(scenario, "--animation", paths);
  if (Status s = checkRunPaths(paths); !s) return refused(s.error().message, ErrorKind::Usage);
  SuitePlan plan;
  plan.scenarios.push_back(std::move(scenario));
  return plan;
}

SuitePlan planTest(const TestOptions& options) {
  if (Status s = checkTestOutputs(options); !s) return refused(s.error().message);
  Result<ScenarioListing> listing = listScenarios(options.scripts);
  if (!listing) return refused(listing.error().message);
  SuitePlan plan;
  plan.skipped = std::move(listing->skipped);
  // With several scenarios each has its own golden and output folder, named
  // after the script. No two scenarios may share one.
  const bool several = listing->scripts.size() > 1;
  GoldenOwnership ownership;
  PlaceFinder places;
  std::map<std::string, std::size_t> names;                  // scenario name -> the first of that name
  std::unordered_map<std::string, std::size_t> goldenPlaces;  // where a golden folder leads -> its scenario
  std::size_t scriptBytes = 0;
  for (const std::string& script : listing->scripts) {
    Result<std::string> name = scenarioName(script);
    if (!name) return refused(name.error().message);
    std::error_code ec;
    // A script whose size cannot be read, or that is over the per-script limit, adds nothing: it
    // fails on its own when read.
    if (const std::uintmax_t size = fs::file_size(script, ec); !ec && size <= scenario::kMaxScenarioBytes)
      scriptBytes += size;
    // The total must pass 16 MiB to be refused; exactly 16 MiB passes. `>> 20` turns the limit
    // into the 16 shown in the message.
    if (scriptBytes > kMaxSuiteScriptBytes)
      return refused(script + ": the scripts of one run take at most " +
                     std::to_string(kMaxSuiteScriptBytes >> 20) + " MiB in all");
    // Taken before the push, so it is the new scenario's position.
    const std::size_t index = plan.scenarios.size();
    plan.scenarios.push_back(planTestScenario(options, script, *name, several, index, ownership));
    const PlannedScenario& scenario = plan.scenarios.back();
    const std::string& golden = scenario.run.play.goldenDir;
    // Compared by place, so two spellings of one folder, or a link to it, meet.
    if (auto [first, fresh] = goldenPlaces.emplace(places.of(golden), index); !fresh) {
      const PlayOptions& other = plan.scenarios[first->second].run.play;
      // Folders beside the scripts, or two --golden paths that lead one place though written
      // differently, are reported as shared. Only an identical DIR/<name> under one --golden,
      // which comes from two scripts of one name, is reported as a name clash.
      if (options.play.goldenDir.empty() || other.goldenDir != golden)
        return refused(script + ": its golden folder " + golden + " is also that of " + other.script +
                       (other.goldenDir == golden ? "" : " (" + other.goldenDir + ")") +
                       "; give each scenario a golden folder of its own");
      return refused(script + ": " + other.script + " is also named '" + *name + "'; their golden folders (" + golden +
                     ") would clash");
    }
    // Only the first scenario of a name is kept in `names`, so a third is compared with the first.
    if (auto [first, fresh] = names.emplace(*name, index); !fresh)
      if (Status s = refuseSameNames(options, plan.scenarios[first->second], scenario); !s)
        return refused(s.error().message);
    if (Status s = checkScenarioFolders(scenario.run.play.frameDir, golden); !s)
      return refused(script + ": " + s.error().message);
  }
  // Run once every scenario is planned, so paths are compared across all scenarios.
  if (Status s = checkRunPaths(testRunPaths(options, listing->folders, plan.scenarios)); !s)
    return refused(s.error().message, ErrorKind::Usage);
  return plan;
}

}  // namespace gb::cli
