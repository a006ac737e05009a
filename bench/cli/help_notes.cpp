#include "cli/help_notes.h"

#include <algorithm>

#include "panel/scenario.h"
#include "quandel_install_layout.h"

namespace gb::cli {

namespace {

// Each step's help starts in one column, two spaces after the longest grammar.
std::string padded(std::string_view text) {
  size_t column = 0;
  for (const panel::StepForm& form : panel::scenarioSteps()) column = std::max(column, form.grammar.size() + 2);
  std::string out(text);
  out.resize(std::max(column, out.size() + 1), ' ');
  return out;
}

}  // namespace

std::string stepGrammar() {
  std::string out;
  for (const panel::StepForm& form : panel::scenarioSteps()) out += std::string(form.grammar) + " | ";
  return out + "# comment";
}

std::string helpNotes() {
  std::string steps;
  for (const panel::StepForm& form : panel::scenarioSteps())
    steps += "  " + padded(form.grammar) + std::string(form.help) + "\n";
  return "Scenario scripts (play, test), one step a line:\n" + steps + "  " + padded("# comment") +
         "blank lines are skipped too\n"
         "\n"
         "Host variables:\n"
         "  A gauge's variables are the tokens its module names, in its elements' axes and in\n"
         "  the records it hands to InitializeVar and LookupVar, and the two that the host's\n"
         "  speed-brake model drives (324, 326). A moving image's axis gives its token that\n"
         "  axis's range; a variable given no range takes any finite value. For quandel.gau:\n"
         "  318  moves the strip and the pointer, -16384 to +16384 (the strip's axis)\n"
         "  324  the speed brake's arm flag: 1 armed, 0 not (any finite value is taken)\n"
         "  326  the lever position, 0 to 16382 (the model's range)\n"
         "  The model answers SpeedBrakeSetEvent and SpeedBrakeArmToggleEvent when a module\n"
         "  sends them; other key events are logged as they come.\n"
         "\n"
         "Exit status:\n"
         "  0 on success, 1 when the command fails (a file that is not a gauge module, a module\n"
         "  that faults, an expectation that does not hold), 2 for bad usage.\n"
         "\n"
         "Files:\n"
         "  An installed gaugebench keeps the quandel.gau module and the example scenarios in\n"
         "  PREFIX/share/quandel/ (" QUANDEL_DATA_DIR_FROM_PROGRAMS "/ from the program's own folder),\n"
         "  e.g. /usr/share/quandel/" QUANDEL_MODULE_FILE_NAME " when installed from the package.\n";
}

}  // namespace gb::cli
