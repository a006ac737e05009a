/*
 * Lays out the command-line parser's help text. A formatter subclass overrides how the
 * description, usage, command list, expanded commands and each option are built, and each
 * paragraph it wraps goes through wrapHelpText to 80 columns. List entries put names at column 2
 * and descriptions at column 32. Ranges and defaults are joined by a unit-separator byte: wrapping
 * treats it as part of a word, and it turns into a space only at the end of wrapHelpText. The
 * formatter keeps no state, and commandHelpFormatter hands out a fresh one.
 */
#include "cli/help_format.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>
#include <vector>

namespace gb::cli {

namespace {

constexpr size_t kWidth = 80;
// Joins words that wrapping must not part ("1 to 16"); written out as a space.
constexpr char kUnbreakableSpace = '\x1f';
// Two spaces past the longest option with its value ("--engine unicorn|native|both").
constexpr size_t kDescriptionColumn = 32;

// TEXT's words; a placeholder such as "<script name>" stays one word.
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  bool open = false;
  // Words are split on whitespace, so a newline in TEXT becomes an ordinary break between words.
  for (std::string word; in >> word;) {
    if (open) out.back() += " " + word;
    else out.push_back(word);
    // A word whose last '<' comes after its last '>' opens a placeholder, and later words join it
    // until one holds a '>': "<script" and "name>" become "<script name>".
    const size_t opens = word.rfind('<'), closes = word.rfind('>');
    if (opens != std::string::npos && (closes == std::string::npos || closes < opens)) open = true;
    else if (closes != std::string::npos) open = false;
  }
  return out;
}

// One entry of a list: "  NAME" and its description from kDescriptionColumn
// on, or on the next line when NAME reaches the column.
std::string entry(const std::string& name, const std::string& description) {
  std::string out = "  " + name;
  if (description.empty()) return out + "\n";
  // A name that leaves fewer than two spaces before column 32 pushes the description onto its own
  // line at that column; otherwise the name is padded out to it. "  --engine unicorn|native|both"
  // is 30 characters, 30 + 2 is not over 32, so it is padded with exactly two spaces.
  if (out.size() + 2 > kDescriptionColumn) out += "\n" + std::string(kDescriptionColumn, ' ');
  else out.resize(kDescriptionColumn, ' ');
  return out + wrapHelpText(description, kDescriptionColumn, kDescriptionColumn) + "\n";
}

// Where the validators' descriptions start in a type name, which the parser
// appends after a ':' ("N:1 to 16"); a placeholder may hold a ':' itself
// between upper-case words ("SCENARIO:FRAME").
std::size_t validatorsAt(const std::string& type) {
  // Each colon is tried in turn; the word after it runs to the next colon or to the end.
  for (std::size_t colon = type.find(':'); colon != std::string::npos; colon = type.find(':', colon + 1)) {
    const std::size_t end = std::min(type.find(':', colon + 1), type.size());
    const std::string_view word = std::string_view(type).substr(colon + 1, end - colon - 1);
    const bool placeholderWord = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || c == '_';
    });
    // The first colon followed by anything but upper-case letters and underscores starts the
    // validators: "N:1 to 16" gives 1, while "SCENARIO:FRAME" gives npos and is kept whole.
    if (!placeholderWord) return colon;
  }
  return std::string::npos;
}

// A value's placeholder: the type name before the validators' descriptions.
std::string placeholder(const CLI::Option* option) {
  const std::string type = option->get_type_name();
  return type.substr(0, validatorsAt(type));
}

// The option's first name as a user types it: -o rather than --output.
std::string shortestName(const CLI::Option* option) {
  // A short name is preferred when there is one.
  if (!option->get_snames().empty()) return "-" + option->get_snames().front();
  return "--" + option->get_lnames().front();
}

class CommandHelpFormatter : public CLI::Formatter {
 public:
  std::string make_description(const CLI::App* app) const override {
    const std::string& text = app->get_description();
    return text.empty() ? std::string() : wrapHelpText(text, 0, 0) + "\n\n";
  }

  // The program's usage lists every command's; a command's adds the options
  // it cannot run without.
  std::string make_usage(const CLI::App* app, std::string name) const override {
    // Only the root app has no parent; its usage lists each command's synopsis and then the help
    // and version line.
    if (app->get_parent() == nullptr) {
      std::string out;
      for (const CLI::App* command : app->get_subcommands({}))
        out += (out.empty() ? "Usage: " : "  or:  ") + synopsis(command) + "\n";
      return out + "  or:  " + name + " --help | --help-all | --version\n";
    }
    return "Usage: " + synopsis(app) + "\n";
  }

  std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override {
    if (app->get_subcommands({}).empty()) return "";
    std::string text = "\nCommands:\n";
    for (const CLI::App* command : app->get_subcommands({}))
      text += entry(command->get_name(), command->get_description());
    // Plain --help stops at the command list; --help-all goes on to expand each command.
    if (mode != CLI::AppFormatMode::All) return text;
    for (const CLI::App* command : app->get_subcommands({})) text += "\n" + make_expanded(command);
    return text;
  }

  std::string make_expanded(const CLI::App* command) const override {
    std::ostringstream out;
    out << synopsis(command) << ":\n  " << wrapHelpText(command->get_description(), 2, 2) << "\n\n";
    // Positional arguments come first; the help flags and options with an empty group are left out
    // of the options that follow.
    for (const CLI::Option* option : command->get_options())
      if (option->get_positional()) out << make_option(option, true);
    for (const CLI::Option* option : command->get_options())
      if (option->nonpositional() && option != command->get_help_ptr() &&
          option != command->get_help_all_ptr() && !option->get_group().empty())
        out << make_option(option, false);
    return out.str();
  }

  std::string make_option(const CLI::Option* option, bool positional) const override {
    return entry(make_option_name(option, positional) + make_option_opts(option), make_option_desc(option));
  }

  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    if (positional) return option->get_name(true, false);
    std::string names;
    for (const std::string& name : option->get_snames()) names += (names.empty() ? "-" : ", -") + name;
    for (const std::string& name : option->get_lnames()) names += (names.empty() ? "--" : ", --") + name;
    return names;
  }

  std::string make_option_opts(const CLI::Option* option) const override {
    if (option->get_positional()) return repeats(option) ? "..." : "";
    // A flag that takes no value gets no placeholder.
    return option->get_type_size() == 0 ? "" : " " + placeholder(option);
  }

  // The description, then in words what the parser knows of the value.
  std::string make_option_desc(const CLI::Option* option) const override {
    std::vector<std::string> notes;
    const std::string type = option->get_type_name();
    const bool takesValue = option->get_type_size() != 0;
    // The validator text after the colon becomes the first note: type "N:1 to 16" gives the note
    // "1 to 16".
    if (const std::size_t at = validatorsAt(type); takesValue && at != std::string::npos)
      notes.push_back(type.substr(at + 1));
    if (!option->get_default_str().empty())
      notes.push_back(std::string("default:") + kUnbreakableSpace + option->get_default_str());
    if (!option->get_positional() && takesValue && repeats(option)) notes.push_back("may be repeated");
    if (!option->get_positional() && option->get_required()) notes.push_back("required");
    std::string text = option->get_description();
    // The notes follow the description as " (a; b)", for example "scale (1 to 16; default: 1)".
    for (size_t i = 0; i < notes.size(); ++i) text += (i == 0 ? " (" : "; ") + notes[i];
    return notes.empty() ? text : text + ")";
  }

 private:
  static bool repeats(const CLI::Option* option) {
    // An option whose maximum count reaches the parser's vector-size marker is treated as one that
    // may be given again.
    return option->get_expected_max() >= CLI::detail::expected_max_vector_size;
  }

  // "gaugebench render [OPTIONS] FILE -o OUT.png"
  std::string synopsis(const CLI::App* command) const {
    // It reads the parent's name, so it is only called for subcommands.
    std::string out = command->get_parent()->get_name() + " " + command->get_name() + " [OPTIONS]";
    for (const CLI::Option* option : command->get_options())
      if (option->get_positional()) out += " " + option->get_name(true, false) + (repeats(option) ? "..." : "");
    for (const CLI::Option* option : command->get_options())
      if (option->nonpositional() && option->get_required())
        out += " " + shortestName(option) + " " + placeholder(option);
    return out;
  }
};

template <typename Number>
std::string rangeText(Number min, Number max) {
  std::ostringstream out;
  // Both gaps are unbreakable, so wrapping never splits "1 to 16".
  out << min << kUnbreakableSpace << "to" << kUnbreakableSpace << max;
  return out.str();
}

}  // namespace

std::string rangeInWords(double min, double max) { return rangeText(min, max); }

std::string wrapHelpText(std::string_view text, size_t start, size_t indent) {
  std::string out;
  size_t column = start;
  bool lineEmpty = true;
  for (const std::string& word : words(text)) {
    // A break comes only when the line already holds a word and a space plus this word would pass
    // column 80. At column 74 a five-letter word ends at 80 and stays; at 75 it moves down. A word
    // longer than a line still goes out whole.
    if (!lineEmpty && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineEmpty = false;
  }
  // The replacement comes after wrapping, so joined words were measured as one.
  std::replace(out.begin(), out.end(), kUnbreakableSpace, ' ');
  return out;
}

CLI::Validator helpRange(long min, long max) {
  // The description replaces the parser's own, so the type name carries "1 to 16" with unbreakable
  // gaps for validatorsAt and the notes to pick up.
  return CLI::Range(min, max).description(rangeText(min, max));
}

CLI::Validator helpRange(double min, double max) {
  return CLI::Range(min, max).description(rangeText(min, max));
}

std::shared_ptr<CLI::Formatter> commandHelpFormatter() {
  return std::make_shared<CommandHelpFormatter>();
}

}  // namespace gb::cli
