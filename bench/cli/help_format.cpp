#include "cli/help_format.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace gb::cli {

namespace {

// Wide enough that the longest option with its type ("--frames N:INT in
// [1 - 100000]=1") keeps two spaces before its description.
constexpr size_t kOptionColumn = 36;

class CommandHelpFormatter : public CLI::Formatter {
 public:
  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    std::string text = CLI::Formatter::make_subcommands(app, CLI::AppFormatMode::Normal);
    if (mode != CLI::AppFormatMode::All) return text;
    for (const CLI::App* command : app->get_subcommands({})) text += "\n" + make_expanded(command);
    return text;
  }

  std::string make_expanded(const CLI::App* command) const override {
    std::string usage = make_usage(command, command->get_parent()->get_name() + " " + command->get_name());
    usage = usage.substr(usage.find(':') + 2);  // past "Usage: "
    while (!usage.empty() && usage.back() == '\n') usage.pop_back();

    std::ostringstream out;
    out << usage << ":\n  " << command->get_description() << "\n\n";
    for (const CLI::Option* option : command->get_options())
      if (option->get_positional()) out << make_option(option, true);
    for (const CLI::Option* option : command->get_options())
      if (option->nonpositional() && option != command->get_help_ptr() &&
          option != command->get_help_all_ptr() && !option->get_group().empty())
        out << make_option(option, false);
    return out.str();
  }
};

}  // namespace

std::shared_ptr<CLI::Formatter> commandHelpFormatter() {
  auto formatter = std::make_shared<CommandHelpFormatter>();
  formatter->column_width(kOptionColumn);
  return formatter;
}

}  // namespace gb::cli
