// The first word of a command line against the commands there are: a word
// that names none is bad usage, said with the list of commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace gb::cli {

// "'WORD' is not a command (inspect, render, ...)" when the first argument
// is a word (not an option) that names no subcommand of `app`.
std::optional<std::string> unknownCommand(const CLI::App& app, const std::vector<std::string>& args);

// "NAME " when the first argument names a subcommand of `app`, else "": the
// command to point to in "Run 'gaugebench NAME --help' for usage."
std::string commandNamedFirst(const CLI::App& app, const std::vector<std::string>& args);

}  // namespace gb::cli
