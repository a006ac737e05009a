// The layout of gaugebench's help. `--help-all` prints the usual help (the
// command list) and then every command in full: a heading line
// "gaugebench COMMAND [OPTIONS] ARGS:", its description, and its arguments and
// options one a line, with no nested "Options:" headings. help2man makes the
// man page from this text, each command a subsection of its own.
#pragma once

#include <memory>

namespace CLI {
class Formatter;
}

namespace gb::cli {

// Set on the top-level CLI::App before its subcommands are added, which
// inherit it.
std::shared_ptr<CLI::Formatter> commandHelpFormatter();

}  // namespace gb::cli
