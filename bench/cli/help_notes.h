// The text that closes `gaugebench --help`: the scenario format, the host
// variables, the exit status and where an installed tree keeps the module.
// The man page is made from the same help, so this is its only source; the
// steps come from the scenario parser's own table.
#pragma once

#include <string>

namespace gb::cli {

std::string helpNotes();

}  // namespace gb::cli
