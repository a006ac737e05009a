// gaugebench-view: the `gaugebench view` command as a program of its own,
// started by gaugebench with the same arguments.
#include <iostream>
#include <string_view>

#include "cli/app.h"
#include "view/view_command.h"
#include "support/version.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << gb::versionLine("gaugebench-view") << "\n";
    return 0;
  }
  std::vector<std::string> args = {"view"};
  args.insert(args.end(), argv + 1, argv + argc);
  return gb::cli::run(args, std::cout, std::cerr, gb::view::runView);
}
