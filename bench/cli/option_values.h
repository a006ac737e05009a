// The command line's typed values: each read from its text once, by the
// option that takes it, with one line saying what was wrong.
#pragma once

#include <string>
#include <vector>

#include "machine/engine.h"
#include "machine/engine_choice.h"

namespace CLI {
class App;
class Option;
class Validator;
}  // namespace CLI

namespace gb::cli {

// --engine unicorn|native|both, for the commands that can run in lockstep.
CLI::Option* addEngineOption(CLI::App* command, machine::EngineChoice& choice, const std::string& help);
// --engine unicorn|native, for the commands that run one engine.
CLI::Option* addEngineOption(CLI::App* command, machine::EngineKind& kind, const std::string& help);

// --host-model FILE, repeatable: files over the built-in host model, in order.
CLI::Option* addHostModelOption(CLI::App* command, std::vector<std::string>& files);

// A finite number of seconds from 0 to `max`: "nan" and "inf" are no
// number of seconds, and a NaN would turn a time limit off.
CLI::Validator secondsUpTo(double max);

}  // namespace gb::cli
