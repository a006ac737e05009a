/*
 * Adds the command-line options whose values are checked as they are parsed: two forms of
 * --engine, --host-model, and a validator for counts of seconds. Both --engine forms share one
 * parser. It hands the parsed choice to a callback, so each caller decides what to keep from it.
 */
#include "cli/option_values.h"

#include <CLI/CLI.hpp>

#include <optional>

#include "support/number_text.h"

namespace gb::cli {

namespace {

// The option reads its text into `choice` as it is parsed; a name that is
// no engine is the option's error, with the names there are.
CLI::Option* addEngineNames(CLI::App* command, const std::string& help, bool lockstep,
                            std::function<void(const machine::EngineChoice&)> take) {
  // This text is both the option's shown type and the error's list of choices, so it must agree
  // with the lockstep flag given to parseEngineChoice.
  const std::string names = lockstep ? "unicorn|native|both" : "unicorn|native";
  return command
      ->add_option_function<std::string>(
          "--engine",
          [names, lockstep, take](const std::string& text) {
            std::optional<machine::EngineChoice> choice = machine::parseEngineChoice(text, lockstep);
            if (!choice) throw CLI::ValidationError("--engine", "'" + text + "' is not an engine (" + names + ")");
            // Reached only for a valid choice. The ValidationError above makes CLI11 report the
            // bad value as the option's error.
            take(*choice);
          },
          help)
      ->type_name(names);
}

}  // namespace

CLI::Option* addEngineOption(CLI::App* command, machine::EngineChoice& choice, const std::string& help) {
  return addEngineNames(command, help, true, [&choice](const machine::EngineChoice& c) { choice = c; });
}

CLI::Option* addEngineOption(CLI::App* command, machine::EngineKind& kind, const std::string& help) {
  // Lockstep is off here, so "both" is refused before the callback runs, and only the kind is
  // kept.
  return addEngineNames(command, help, false, [&kind](const machine::EngineChoice& c) { kind = c.kind; });
}

CLI::Validator secondsUpTo(double max) {
  return CLI::Validator(
      [max](std::string& text) -> std::string {
        double seconds = 0;
        // A failed parse, a negative value and one above max all fail. With max 60, "0" and "60"
        // pass but "60.5" does not.
        if (parseFiniteNumber(text, seconds) && seconds >= 0 && seconds <= max) return "";
        return "'" + text + "' is not a number of seconds from 0 to " + formatNumber(max);
      },
      "");
}

CLI::Option* addHostModelOption(CLI::App* command, std::vector<std::string>& files) {
  return command
      ->add_option("--host-model", files,
                   "Add the host model FILE (TOML: the variables and key events of the host's systems; see "
                   "docs/host-model-file.md) to the built-in one, or replace its systems; may be given again")
      ->type_name("FILE")
      ->allow_extra_args(false);
}

}  // namespace gb::cli
