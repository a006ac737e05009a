/*
 * Matches the first argument against the app's subcommand names, both to refuse an unknown word
 * and to name the command in a help hint.
 */
#include "cli/command_names.h"

#include <CLI/CLI.hpp>

namespace gb::cli {

std::optional<std::string> unknownCommand(const CLI::App& app, const std::vector<std::string>& args) {
  // An empty argument list, an empty word or an option is not judged here; the parser deals with
  // it.
  if (args.empty() || args.front().empty() || args.front()[0] == '-') return std::nullopt;
  std::string commands;
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_name() == args.front()) return std::nullopt;
    // The list is joined with ", " in the order get_subcommands returns them.
    commands += (commands.empty() ? "" : ", ") + sub->get_name();
  }
  return "'" + args.front() + "' is not a command (" + commands + ")";
}

std::string commandNamedFirst(const CLI::App& app, const std::vector<std::string>& args) {
  if (args.empty()) return "";
  for (const CLI::App* sub : app.get_subcommands({}))
    if (sub->get_name() == args.front()) return sub->get_name() + " ";
  return "";
}

}  // namespace gb::cli
