/*
 * Turns the --accept values into a map from scenario name to frame names, checks that map against
 * the scenarios the run plans, and builds the shell command a user can paste to accept one golden
 * picture. readAccepted works on the options alone and runs first. checkAccepted then needs the
 * planned names, with the loaded scripts at the same indices. shellWord and acceptCommand only
 * format text.
 */
#include "cli/golden_acceptance.h"

#include <algorithm>

#include "support/terminal_text.h"

namespace gb::cli {

Result<AcceptedFrames> readAccepted(const PlayOptions& options) {
  AcceptedFrames accepted;
  // --update-golden with either accept form is refused before any value is read; the message names
  // --accept when one was given, else --accept-failed.
  if (options.updateGolden && (!options.accept.empty() || options.acceptFailed))
    return usageError(std::string(options.accept.empty() ? "--accept-failed" : "--accept") +
                      ": --update-golden already accepts every frame; give one or the other");
  for (const std::string& value : options.accept) {
    // A frame's name holds no ':'; a script's name may.
    const std::size_t colon = value.rfind(':');
    // A value with no colon, with an empty scenario (":armed") or with an empty frame ("tour:") is
    // bad usage.
    if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
      return usageError("--accept " + visibleText(value) +
                        ": expected SCENARIO:FRAME, e.g. lever-tour:armed (the script's name without .txt)");
    // operator[] creates a scenario's list on its first mention; a frame given twice is kept once,
    // in the order first given.
    std::vector<std::string>& frames = accepted[value.substr(0, colon)];
    const std::string frame = value.substr(colon + 1);
    if (std::find(frames.begin(), frames.end(), frame) == frames.end()) frames.push_back(frame);
  }
  return accepted;
}

Status checkAccepted(const AcceptedFrames& accepted, const std::vector<std::string>& names,
                     const std::vector<const LoadedScript*>& scripts) {
  for (const auto& [scenario, frames] : accepted) {
    bool found = false;
    // names and scripts are read by the same index. When several planned scenarios share a name,
    // each one's script must check every frame named for it.
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] != scenario) continue;
      found = true;
      if (!scripts[i]) continue;  // its script is unreadable: its run fails and says why
      // The first named frame that the script does not check ends everything with a usage error
      // that lists the frames it does check.
      const std::vector<std::string> checked = scripts[i]->expectedFrames();
      for (const std::string& frame : frames)
        if (std::find(checked.begin(), checked.end(), frame) == checked.end()) {
          std::string list;
          for (const std::string& name : checked) list += (list.empty() ? "" : ", ") + name;
          return usageError("--accept " + visibleText(scenario + ":" + frame) + ": " + visibleText(scripts[i]->scenario.name) +
                            " has no expect frame " + visibleText(frame) +
                            (list.empty() ? " (it checks no frame)" : " (it checks " + visibleText(list) + ")"));
        }
    }
    // Only a scenario matching no planned name gets here; the message quotes its first frame and
    // lists every planned name.
    if (!found) {
      std::string list;
      for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
      return usageError("--accept " + visibleText(scenario + ":" + frames.front()) + ": no scenario of this run is named " +
                        visibleText(scenario) + " (" + visibleText(list) + ")");
    }
  }
  return Ok{};
}

std::string shellWord(const std::string& word) {
  // An empty word is not plain, so it comes out as '' and still reads back as one argument.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("-_./:=,+@%").find(char(c)) != std::string_view::npos;
  });
  if (plain) return word;
  std::string quoted = "'";
  // Inside single quotes only the quote itself is special, so it closes the quote, adds an escaped
  // quote and reopens: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string acceptCommand(const PlayOptions& options, const std::string& script, const std::string& goldenDir,
                          const std::string& name, const std::string& frame) {
  std::string command = "gaugebench test " + shellWord(options.path) + " " + shellWord(script);
  // --golden is repeated only when the user gave one; otherwise the folder again follows from the
  // script's path.
  if (!options.goldenDir.empty()) command += " --golden " + shellWord(goldenDir);
  if (!options.symbols.empty()) command += " --symbols " + shellWord(options.symbols);
  for (const std::string& model : options.hostModels) command += " --host-model " + shellWord(model);
  if (options.instant) command += " --instant";
  return command + " --accept " + shellWord(name + ":" + frame);
}

}  // namespace gb::cli
