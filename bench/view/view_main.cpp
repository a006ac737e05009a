// gaugebench-view: the `gaugebench view` command as a program of its own,
// started by gaugebench with the same arguments.
#include <iostream>
#include <string_view>

#include "cli/app.h"
#include "support/standard_descriptors.h"
#include "support/version.h"
#include "view/view_command.h"

int main(int argc, char** argv) {
  gb::holdClosedStandardDescriptors();
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << gb::versionLine("gaugebench-view") << "\n";
    return gb::exitStatusAfterOutput("gaugebench-view", 0);
  }
  std::vector<std::string> args = {"view"};
  args.insert(args.end(), argv + 1, argv + argc);
  return gb::exitStatusAfterOutput("gaugebench", gb::cli::run(args, std::cout, std::cerr, gb::view::runView));
}
