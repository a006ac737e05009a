#include "cli/help_notes.h"

#include "quandel_install_layout.h"

namespace gb::cli {

std::string helpNotes() {
  return "Scenario scripts (play), one step a line:\n"
         "  set TOKEN VALUE            set a host variable\n"
         "  click X Y                  click at gauge pixel X (column), Y (row)\n"
         "  advance SECONDS            let simulated seconds pass (frames run at 18 per second)\n"
         "  frame NAME                 write the current frame as DIR/NAME.png\n"
         "  expect var TOKEN VALUE     the host variable holds exactly this value\n"
         "  expect event NAME VALUE    the next key event not yet checked, e.g. SpeedBrakeSetEvent 4096\n"
         "  expect event none          every key event sent has been checked\n"
         "  # comment                  blank lines are skipped too\n"
         "\n"
         "Host variables:\n"
         "  318  moves the strip and the pointer, -16384 to +16384\n"
         "  324  the speed brake's arm flag, 0 or 1\n"
         "  326  the lever position, 0 to 16382\n"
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
