#include <malloc.h>

#include <iostream>

#include "cli/app.h"
#include "support/standard_descriptors.h"

int main(int argc, char** argv) {
  gb::holdClosedStandardDescriptors();
  // A command runs once and exits. Its large buffers (the module's bytes,
  // the laid-out image, decoded pictures, the emulator's tables) come from
  // the heap and are reused there once freed, rather than mapped afresh and
  // unmapped: every page a process touches for the first time costs it a
  // page fault, and those are most of a command's start.
  mallopt(M_MMAP_THRESHOLD, 8 << 20);
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  std::vector<std::string> args(argv + 1, argv + argc);
  return gb::exitStatusAfterOutput("gaugebench", gb::cli::run(args, std::cout, std::cerr, gb::cli::launchViewProgram));
}
