/*
 * Replaces this process with the gaugebench-view program that sits beside it. The view options
 * become its command line: path, port and engine always, the optional flags only when given, and
 * one --host-model pair for each file.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "cli/app.h"
#include "cli/commands.h"
#include "support/program_location.h"

namespace gb::cli {

int launchViewProgram(const ViewOptions& options, std::ostream& out, std::ostream& err) {
  Result<std::filesystem::path> viewer = siblingProgram("gaugebench-view");
  if (!viewer) {
    err << "gaugebench: " << viewer.error().message << "\n";
    return 1;
  }
  const std::string program = viewer->string();
  std::vector<std::string> args = {program, options.path, "--port", std::to_string(options.port)};
  if (options.open) args.push_back("--open");
  args.push_back("--engine");
  args.push_back(machine::engineName(options.engine));
  if (!options.symbols.empty()) {
    args.push_back("--symbols");
    args.push_back(options.symbols);
  }
  if (!options.gdb.empty()) {
    args.push_back("--gdb");
    args.push_back(options.gdb);
  }
  std::vector<char*> argv;
  for (const std::string& file : options.hostModels) {
    args.push_back("--host-model");
    args.push_back(file);
  }
  // argv points into the strings of args, so args must not grow or change after this loop and must
  // outlive the execv call.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Flushed first because execv replaces the process image, and anything still buffered in `out`
  // would be lost.
  out.flush();
  execv(program.c_str(), argv.data());
  // execv returns only when it fails, so reaching this line means the viewer did not start.
  err << "gaugebench: cannot run " << program << ": " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace gb::cli
