// The layout of gaugebench's help, for people at a terminal and for help2man,
// which makes the man page from it.
//
// Every line fits in 80 columns. An option shows its value's placeholder only
// (`--scale N`); its range, default and whether it is required follow its
// description in words ("(1 to 16; default: 1)"), never the option parser's
// types. The usage line of the program lists each command's synopsis (the
// man page's SYNOPSIS); a command's own names the options it requires.
// `--help-all` prints the usual help (the command list) and then every command
// in full: a heading line "gaugebench COMMAND [OPTIONS] ARGS:", its
// description, and its arguments and options one entry each, with no nested
// "Options:" headings, so that help2man makes each command a subsection.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace CLI {
class Formatter;
class Validator;
}  // namespace CLI

namespace gb::cli {

// Set on the top-level CLI::App before its subcommands are added, which
// inherit it.
std::shared_ptr<CLI::Formatter> commandHelpFormatter();

// A range check that the help shows as "MIN to MAX".
// "1 to 16", kept on one line: a range as the help states it.
std::string rangeInWords(double min, double max);
CLI::Validator helpRange(long min, long max);
CLI::Validator helpRange(double min, double max);

// TEXT's words filled into lines of at most 80 columns: the first starts at
// column START (which the caller has already filled), the others are indented
// by INDENT spaces. No line ends in a space or holds a newline of TEXT's own.
std::string wrapHelpText(std::string_view text, size_t start, size_t indent);

}  // namespace gb::cli
