/*
 * Builds the text that closes the help. The scenario step grammar comes from the scenario parser's
 * step table and is aligned in one column. Fixed sections on host variables, the exit status and
 * installed files follow, each wrapped by wrapHelpText. The installed paths come from macros in
 * the install layout header and are spliced in as string literals.
 */
#include "cli/help_notes.h"

#include <algorithm>

#include "cli/help_format.h"
#include "scenario/scenario.h"
#include "quandel_install_layout.h"

namespace gb::cli {

namespace {

// Each step's help starts in one column, two spaces after the longest grammar.
size_t stepHelpColumn() {
  size_t column = 0;
  // The column is two spaces past the longest grammar, plus the two-space indent: a longest
  // grammar of 20 characters gives column 24.
  for (const scenario::StepForm& form : scenario::scenarioSteps()) column = std::max(column, form.grammar.size() + 2);
  return 2 + column;
}

// "  GRAMMAR   HELP", the help wrapped under itself.
std::string stepLine(std::string_view grammar, std::string_view help) {
  std::string line = "  " + std::string(grammar);
  // A grammar that reaches the column still keeps one space before its help.
  line.resize(std::max(stepHelpColumn(), line.size() + 1), ' ');
  // Continuation lines are indented to the same column, so the help stands under itself and not
  // under the grammar.
  return line + wrapHelpText(help, line.size(), stepHelpColumn()) + "\n";
}

// A paragraph indented under its heading.
std::string paragraph(std::string_view text) { return "  " + wrapHelpText(text, 2, 2) + "\n"; }

}  // namespace

std::string helpNotes() {
  // Every paragraph starts after a two-space indent and wraps back to it, so all lines stay within
  // 80 columns.
  std::string steps;
  // One line per step, in the table's order; the comment line is added after them because it is
  // not a step of the table.
  for (const scenario::StepForm& form : scenario::scenarioSteps()) steps += stepLine(form.grammar, form.help);
  // The table of quandel.gau's variables stands apart from the paragraphs
  // around it, so that help2man makes each row a tagged paragraph.
  return "Scenario scripts (play, test), one step a line:\n" + steps +
         stepLine("# comment", "blank lines are skipped too") +
         "\n"
         "Host variables:\n" +
         paragraph("A gauge's variables are the tokens its module names, in its elements' axes and in the records "
                   "it hands to InitializeVar and LookupVar, and those of the host model's groups attached to it (a "
                   "group attaches when the gauge names one of its variables). The host model is data: the built-in "
                   "one is the speed brake's, and --host-model FILE adds a gauge's own. A variable's range is the "
                   "model's where it gives one, else its moving image's axis's; a variable given no range takes any "
                   "finite value. Scripts and --set take a variable's name as well as its token. For quandel.gau:") +
         "\n"
         "  318  StripOffset: the strip and pointer, -16384 to +16384 (the strip's axis)\n"
         "  324  ArmFlag: the speed brake's arm flag, 1 armed, 0 not (any finite value)\n"
         "  326  LeverPosition: the lever position, 0 to 16382 (the model's range)\n"
         "\n" +
         paragraph("The built-in model answers SpeedBrakeSetEvent (the lever travels to the value sent) and "
                   "SpeedBrakeArmToggleEvent (the arm flag toggles); key events no attached group answers are "
                   "logged as they come.") +
         "\n"
         "Exit status:\n" +
         paragraph("0 on success, 1 when the command fails (a file that is not a gauge module, a module that "
                   "faults, an expectation that does not hold), 2 for bad usage.") +
         "\n"
         "Files:\n" +
         paragraph("An installed gaugebench keeps the quandel.gau module and the example scenarios in "
                   "PREFIX/share/quandel/ (" QUANDEL_DATA_DIR_FROM_PROGRAMS "/ from the program's own folder), "
                   "e.g. /usr/share/quandel/" QUANDEL_MODULE_FILE_NAME " when installed from the package.");
}

}  // namespace gb::cli
