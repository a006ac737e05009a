// A program started with a standard descriptor closed (`>&-`): its output
// would be lost while it reported success, and the first file it opened would
// take the free number and receive what was meant for the terminal. Each
// program holds the closed ones at start and checks its output at the end.
#pragma once

#include <string>

#include "support/result.h"

namespace gb {

// Puts /dev/null, opened the other way round (write-only for input,
// read-only for output), on each of descriptors 0, 1 and 2 that is closed:
// no file the program opens takes that number, and every write to it fails
// as it would have on the closed descriptor.
void holdClosedStandardDescriptors();

// Flushes standard output (std::cout and stdout); an error when some of what
// the program wrote there was not written: "cannot write to standard output".
Status finishStandardOutput();

// A program's exit status once its output is flushed: output that was lost
// fails the program (said on standard error as "PROGRAM: cannot write ..."),
// whatever it did besides.
int exitStatusAfterOutput(const char* program, int status);

}  // namespace gb
