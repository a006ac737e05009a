#include <iostream>

#include "cli/app.h"
#include "support/standard_descriptors.h"

int main(int argc, char** argv) {
  gb::holdClosedStandardDescriptors();
  std::vector<std::string> args(argv + 1, argv + argc);
  return gb::exitStatusAfterOutput("gaugebench", gb::cli::run(args, std::cout, std::cerr, gb::cli::launchViewProgram));
}
