/*
 * Builds the gaugebench command line with CLI11 and runs the one command it names. runCommand
 * declares every subcommand and binds its options directly into that command's option struct. It
 * then checks the arguments in stages: the first word and any empty option values before parsing,
 * CLI11's own parse, and refusals that depend on several parsed options. Only after that does it
 * hand the filled struct to the parsed command. run wraps both streams in control-escaping buffers
 * first, so every printed line, including usage errors, passes through them.
 */
#include "cli/app.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "cli/command_names.h"
#include "cli/commands.h"
#include "cli/debug_options.h"
#include "cli/exit_status.h"
#include "cli/help_format.h"
#include "cli/help_notes.h"
#include "cli/new_project.h"
#include "cli/option_values.h"
#include "cli/watch_writes_options.h"
#include "cli/suite_options.h"
#include "support/command_line.h"
#include "support/version.h"
#include "support/terminal_text.h"

namespace gb::cli {

namespace {

// The option structs and NamedPath pointers are locals of this function, and CLI11 writes into
// them by reference, so parsing, checking and dispatch must all happen here. Returns 0 for help
// and version, kExitUsage for usage errors, 1 for an engine or viewer that cannot run, and
// otherwise the command's own status.
int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, ViewRunner viewRunner) {
  CLI::App app{"gaugebench: loads a panel gauge module (a 32-bit Windows DLL), runs it in an\n"
               "emulated i386 machine (or, for trusted modules, on the processor itself) with a\n"
               "stand-in panel host, and shows what it does."};
  app.name("gaugebench");
  app.formatter(commandHelpFormatter());
  // Exactly one subcommand must be given; zero or two raise a ParseError, which becomes a usage
  // error below. That is also why at most one of the parsed() tests further down is true.
  app.require_subcommand(1);
  app.set_help_all_flag("--help-all", "Show the help of every command");
  app.set_version_flag("--version", versionLine("gaugebench"), "Print the program's name and version");
  app.footer(helpNotes());

  // Options that name a file or folder: an empty one is a usage error,
  // never a silent "write nothing" or "use the default".
  struct NamedPath {
    CLI::Option* option;
    const std::string* path;
    // The message tail after the option's name, e.g. "--output: an empty path names nothing to
    // write".
    const char* emptyMeans;
  };
  std::vector<NamedPath> namedPaths;
  // Registers the option and its target string in namedPaths so an explicitly empty value is
  // refused after parsing. It returns the option so callers can still chain required() or
  // default_val().
  auto addOutput = [&namedPaths](CLI::App* command, const std::string& name, std::string& path,
                                 const std::string& typeName, const std::string& help) {
    CLI::Option* option = command->add_option(name, path, help)->type_name(typeName);
    namedPaths.push_back({option, &path, "an empty path names nothing to write"});
    return option;
  };

  InspectOptions inspect;
  CLI::App* inspectCommand =
      app.add_subcommand("inspect", "Print a module's exports and records as the host finds them");
  inspectCommand->add_option("FILE", inspect.path, "The gauge module, e.g. build/quandel.gau")->required();
  inspectCommand->add_flag("--json", inspect.json, "Print the same as JSON");
  addOutput(inspectCommand, "--bitmaps", inspect.bitmapDir, "DIR",
            "Also write each bitmap as DIR/bitmap-0xID.png (pure black transparent)");

  RenderOptions render;
  CLI::App* renderCommand = app.add_subcommand(
      "render", "Run the gauge for some frames and write the last one as a PNG");
  renderCommand->add_option("FILE", render.path, "The gauge module")->required();
  renderCommand->add_option("--set", render.sets,
                            "Set a host variable before the first frame, by token or name, e.g. --set 318=-8000 or "
                            "--set StripOffset=-8000: one the gauge names, or one of the host model's groups attached "
                            "to it; see Host variables below")
      ->type_name("VARIABLE=VALUE");
  renderCommand->add_option("--scale", render.scale, "Enlarge each pixel N times, without smoothing")
      ->type_name("N")->check(helpRange(1L, 16L))->default_val(1);
  renderCommand->add_flag("--areas", render.areas, "Outline the mouse areas and label them with their index");
  renderCommand->add_flag("--overflow", render.overflow,
                          "Show every picture in full, with the gauge's extent outlined in magenta");
  renderCommand->add_option("--frames", render.frames, "Frames to run before the picture, at 18 a second")
      ->type_name("N")->check(helpRange(1L, 100000L))->default_val(1);
  addOutput(renderCommand, "-o,--output", render.output, "OUT.png",
            "The PNG to write; '-' is standard output, a device or FIFO is written into, a regular file replaced "
            "whole")
      ->required();
  renderCommand->add_flag("--watch-writes", render.watchWrites,
                          "Record the stores the module's code makes into its own image and list them");

  // What `play` and `test` share: how each scenario runs.
  auto addScenarioOptions = [&addOutput](CLI::App* command, PlayOptions& options, bool several) {
    // `several` only picks the help wording (test runs several scenarios, play one); the bindings
    // are the same. Because -o has a default, only a value given empty trips the empty-path check.
    addOutput(command, "-o,--output", options.frameDir, "DIR",
              several ? "Where `frame NAME` writes NAME.png and failed golden frames write NAME.expected.png, "
                        "NAME.actual.png and NAME.diff.png at the run's scale; with several scenarios, "
                        "DIR/<script name>/"
                      : "Where `frame NAME` writes NAME.png and a failed `expect frame NAME` writes "
                        "NAME.expected.png, NAME.actual.png and NAME.diff.png at the run's scale; never the golden "
                        "folder")
        ->default_val(kDefaultResultsFolder);
    addOutput(command, "--golden", options.goldenDir, "DIR",
              several ? "The golden pictures' folder (DIR/<script name>/ with several scenarios; default: beside "
                        "each script, named after it without its extension)"
                      : "The golden pictures' folder (default: beside the script, named after it without its "
                        "extension: lever-tour.txt uses lever-tour/)");
    command->add_flag("--update-golden", options.updateGolden,
                      "Store the frames of all `expect frame` steps as the new golden pictures (at scale 1) and "
                      "say which changed; --accept and --accept-failed take some");
    addAcceptOptions(*command, options);
    // The upper bound long{1} << 26 is 67,108,864 differing pixels; 0 means every pixel must
    // match.
    command->add_option("--tolerance", options.tolerance,
                        "Allow N differing pixels in a golden frame; `expect frame NAME within N` sets its own")
        ->type_name("N")->check(helpRange(0L, long{1} << 26))->default_val(0);
    command->add_option("--scale", options.scale, "Enlarge each frame N times, without smoothing")
        ->type_name("N")->check(helpRange(1L, 16L))->default_val(1);
    command->add_flag("--instant", options.instant,
                      "The lever position reaches its target at once (default: full travel in about 1.5 s)");
    command->add_flag("--watch-writes", options.watchWrites,
                      "Record the stores the module's code makes into its own image and list them");
  };

  PlayOptions play;
  CLI::App* playCommand = app.add_subcommand(
      "play", "Run a scenario script against the gauge: print the event log, write the named frames, "
              "and fail at the first expectation that does not hold");
  playCommand->add_option("FILE", play.path, "The gauge module")->required();
  playCommand->add_option("SCRIPT", play.script, "The scenario script, one step a line (see Scenario scripts below)")
      ->required();
  // play gets the single-scenario help texts.
  addScenarioOptions(playCommand, play, false);
  addOutput(playCommand, "--animation", play.animation, "FILE.webp",
            "Write every frame the run composes (each frame of an advance, each `frame` and `expect frame` step) as "
            "one lossless animated WebP, at 18 frames a second and the run's scale ('-': standard output, with the "
            "event log on standard error)");

  TestOptions test;
  CLI::App* testCommand = app.add_subcommand(
      "test", "Run scenarios, each on a freshly loaded module: one line per scenario with its time, then "
              "'N passed, N failed'; exit status 0 only when all pass");
  // test binds its module and scenario options into test.play, the PlayOptions applied to every
  // scenario it runs.
  testCommand->add_option("FILE", test.play.path, "The gauge module")->required();
  testCommand->add_option("SCRIPT_OR_DIR", test.scripts,
                          "Scenario scripts, and folders whose *.txt scenarios run in name order")
      ->required();
  // test gets the several-scenario help texts, with per-script subfolders.
  addScenarioOptions(testCommand, test.play, true);
  addOutput(testCommand, "--junit", test.junit, "FILE",
            "Also write a JUnit XML report, one test case per scenario with its log and failure pictures, also when "
            "interrupted by SIGINT or SIGTERM ('-': standard output, with the progress lines on standard error)");
  // Accepts 0 through 86400 seconds, with the check's description rewritten in words for the help;
  // 0 means no limit, and the default is kDefaultScenarioTimeout.
  testCommand
      ->add_option("--timeout", test.timeout,
                   "Stop a scenario that runs longer than SECONDS and count it failed; 0 sets no limit")
      ->type_name("SECONDS")
      ->check(secondsUpTo(86400).description(rangeInWords(0.0, 86400.0)))
      ->default_val(kDefaultScenarioTimeout);
  addOutput(testCommand, "--report", test.report, "DIR",
            "Also write an HTML report into DIR (DIR/index.html; no network needed): the summary, each scenario's "
            "steps with their log and time, each golden frame's expected, actual and diff pictures at the run's "
            "scale; a failed run opens at its first failure");
  addOutput(testCommand, "--animation-dir", test.animationDir, "DIR",
            "Write each scenario's frames as played as DIR/<script name>.webp (the HTML report shows those of "
            "failed scenarios); a run longer than an animation holds gets a note instead");
  testCommand->add_flag("--remove-obsolete", test.removeObsolete,
                        "Remove the golden pictures no step names from each scenario's own golden folder (never "
                        "from a folder given by --golden for one scenario, one that is a symbolic link, or one a "
                        "same-named scenario beside the script would use too); without it they are only listed");
  addLargeSuiteOptions(*testCommand, test);
  testCommand->add_flag("--watch", test.watch,
                        "Run the scenarios again whenever the module, a script or a golden picture changes (a "
                        "folder's scenarios listed afresh), with one summary line per run, until Ctrl+C");

  ViewOptions view;
  CLI::App* viewCommand = app.add_subcommand(
      "view", "Show the gauge live in a browser: click it, watch its areas, variables and event log");
  viewCommand->add_option("FILE", view.path, "The gauge module (reloaded when it changes)")->required();
  // Range 0 to 65535; 0 asks the viewer to take any free port.
  viewCommand->add_option("--port", view.port, "The port on 127.0.0.1; 0 takes any free port and prints it")
      ->type_name("N")->check(helpRange(0L, 65535L))->default_val(kDefaultViewPort);
  viewCommand->add_flag("--open", view.open, "Open the page with xdg-open");

  NewOptions newProject;
  // The `new` command's options are declared elsewhere; only its pointer is kept here, for the
  // dispatch.
  CLI::App* newCommand = addNewCommand(app, newProject);

  // render and view take one EngineKind; play and test take an EngineChoice, so only they are
  // offered `both`.
  const std::string engineHelp =
      "What runs the module's code: unicorn (the emulator, a sandbox; the default) or native (the processor "
      "itself, with this program's rights: only for modules you trust)";
  const std::string bothHelp =
      engineHelp + "; or both: run each script on both in lockstep and stop at the first call where they differ";
  addEngineOption(renderCommand, render.engine, engineHelp);
  addEngineOption(playCommand, play.engine, bothHelp);
  addEngineOption(testCommand, test.play.engine, bothHelp);
  addEngineOption(viewCommand, view.engine, engineHelp);

  // Bad usage: the message, and the help of the command that was given.
  auto helpLine = [&] {
    // Names each subcommand CLI11 has marked parsed. Before or without a successful subcommand
    // match this yields "Run 'gaugebench --help' for usage."; after `render` was recognised it
    // yields "Run 'gaugebench render --help' for usage."
    std::string command = "gaugebench";
    for (const CLI::App* sub : app.get_subcommands())
      if (sub->parsed()) command += " " + sub->get_name();
    return "Run '" + command + " --help' for usage.\n";
  };
  // Usage errors share one shape: "gaugebench: MESSAGE", the help line, and status 2.
  auto usage = [&](const std::string& message) {
    err << "gaugebench: " << message << "\n" << helpLine();
    return kExitUsage;
  };
  // Bad usage a command finds itself (a malformed --set, an output that is
  // the input) is one line from the command; the help line follows it here.
  auto pointToHelpOnBadUsage = [&](int status) {
    // 2 is kExitUsage. A command's own usage error gets the help line appended; statuses 0 and 1
    // pass through untouched.
    if (status == 2) err << helpLine();
    return status;
  };

  // Where the module's routine and record names come from, for every command that loads it.
  const char* symbolsHelp =
      "Name module addresses from FILE, an unstripped image of the same link (default: MODULE.sym "
      "beside the module when there is one; addresses stay module+offset without)";
  // --symbols goes on the five commands that load a module. Each is also registered as a
  // NamedPath, so an empty value is refused instead of falling back to MODULE.sym.
  for (auto [command, symbols] : {std::pair{inspectCommand, &inspect.symbols}, {renderCommand, &render.symbols},
                                  {playCommand, &play.symbols}, {testCommand, &test.play.symbols},
                                  {viewCommand, &view.symbols}})
    namedPaths.push_back({command->add_option("--symbols", *symbols, symbolsHelp)->type_name("FILE"), symbols,
                          "an empty path names no file"});

  // The host's systems, for every command that loads a module.
  for (auto [command, files] : {std::pair{inspectCommand, &inspect.hostModels}, {renderCommand, &render.hostModels},
                                {playCommand, &play.hostModels}, {testCommand, &test.play.hostModels},
                                {viewCommand, &view.hostModels}})
    addHostModelOption(command, *files);

  // The module's code under gdb, and what the scenarios reached of it.
  for (auto [option, path] : addDebugOptions(*playCommand, play, *testCommand, test, *viewCommand, view))
    namedPaths.push_back({option, path, "an empty path names no file"});

  // A first word that names no command is said so, with the commands there are.
  if (std::optional<std::string> unknown = unknownCommand(app, args)) return usage(*unknown);

  // Found before parsing, so the help line takes the command from the first word.
  if (std::optional<std::string> empty = findEmptyOptionValue(args)) {
    // No subcommand is parsed yet, so helpLine cannot be used. commandNamedFirst returns "NAME "
    // with its trailing space, or "" when the first word names no command, giving "gaugebench
    // render --help" or "gaugebench --help".
    err << "gaugebench: " << *empty << "\nRun 'gaugebench " << commandNamedFirst(app, args) << "--help' for usage.\n";
    return kExitUsage;
  }

  // args is const, so a copy is reversed for CLI11.
  std::vector<std::string> argv = args;
  std::reverse(argv.begin(), argv.end());  // CLI11 takes the arguments in reverse
  try {
    // Fills the option structs; help, help-all and version arrive as exceptions, as do usage
    // errors.
    app.parse(argv);
  } catch (const CLI::CallForHelp&) {
    // Top-level help only; a subcommand's --help arrives here as well and is printed by
    // app.help().
    out << app.help();
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    // Every subcommand's help, in CLI11's All mode.
    out << app.help("", CLI::AppFormatMode::All);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    // what() carries the line given to set_version_flag.
    out << e.what() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    // Help asked of a subcommand arrives as CallForHelp from it.
    return usage(e.what());
  }

  // count() > 0 separates an option given with "" from one left at its default, so a defaulted
  // frameDir never trips this. The first empty option in registration order is reported.
  for (const NamedPath& named : namedPaths)
    if (named.option->count() > 0 && named.path->empty())
      return usage(named.option->get_name() + ": " + named.emptyMeans);
  // render's watch-writes settings only matter when render was the parsed command, hence the flag.
  if (std::optional<std::string> refused = watchWritesRefused(render, renderCommand->parsed(), play, test))
    return usage(*refused);

  // The large-suite options belong to test alone, so they are judged only when test ran.
  if (testCommand->parsed())
    if (std::optional<std::string> refusal = parallelRefusal(test)) return usage(*refusal);
  // Options of commands that were not parsed keep their empty defaults, so only the parsed
  // command's debug options can be refused.
  if (std::optional<std::string> refused = debugOptionsRefused(play, test, view)) return usage(*refused);

  // An engine that cannot run here (either side of a lockstep run) fails the
  // command at once, in one line. The viewer asks where it runs the engine:
  // gaugebench only starts it.
  std::vector<machine::EngineKind> enginesAsked;
  // Only one command is parsed, so at most one of these three lines fills enginesAsked. inspect
  // and new run no module code and ask for no engine.
  if (renderCommand->parsed()) enginesAsked.push_back(render.engine);
  // enginesOf expands `both` into its two kinds, so each side of a lockstep run must be available.
  if (playCommand->parsed()) enginesAsked = machine::enginesOf(play.engine);
  if (testCommand->parsed()) enginesAsked = machine::enginesOf(test.play.engine);
  // The first engine that cannot run decides the message.
  for (machine::EngineKind engine : enginesAsked)
    if (std::optional<std::string> reason = machine::engineUnavailable(engine)) {
      err << "gaugebench: " << *reason << "\n";
      // An unavailable engine is a failure of the run, status 1, not bad usage.
      return 1;
    }

  // Each command returns its status; pointToHelpOnBadUsage adds the help line only for status 2.
  if (inspectCommand->parsed()) return pointToHelpOnBadUsage(runInspect(inspect, out, err));
  if (renderCommand->parsed()) return pointToHelpOnBadUsage(runRender(render, out, err));
  if (playCommand->parsed()) return pointToHelpOnBadUsage(runPlay(play, out, err));
  if (testCommand->parsed()) return pointToHelpOnBadUsage(runTest(test, out, err));
  if (newCommand->parsed()) return pointToHelpOnBadUsage(runNew(newProject, out, err));
  if (viewCommand->parsed()) {
    // run's default argument leaves viewRunner null, and then `view` is refused with status 1.
    if (!viewRunner) {
      err << "gaugebench: the viewer is not part of this program\n";
      return 1;
    }
    return pointToHelpOnBadUsage(viewRunner(view, out, err));
  }
  // Reached only when none of the commands above was marked parsed.
  return kExitUsage;
}

}  // namespace

// Both filters wrap the caller's stream buffers and live on this stack frame, so everything a
// command writes must go through before runCommand returns.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, ViewRunner viewRunner) {
  // Everything the commands print for people passes the control-byte filter:
  // module text can hold any byte.
  ControlEscapingBuffer outFilter(out.rdbuf()), errFilter(err.rdbuf());
  // The command sees only the filtered streams, never the caller's, so no output can bypass the
  // escaping.
  std::ostream filteredOut(&outFilter), filteredErr(&errFilter);
  // What was printed comes before the error it led to, in a combined log too.
  filteredErr.tie(&filteredOut);
  // tie() makes every write to filteredErr flush filteredOut first.
  return runCommand(args, filteredOut, filteredErr, viewRunner);
}

}  // namespace gb::cli
