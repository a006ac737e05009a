// Every path a run of `play` or `test` writes and reads, gathered while
// planning and compared before the first step runs. Goldens are inputs: no
// output may be an input (the module, its symbols, a script, a golden
// picture, by device and inode, so also through links), be written into a
// golden folder (only --update-golden writes there), become a scenario of a
// folder named on the command line, or be written by two outputs at once.
#pragma once

#include <string>
#include <vector>

#include "support/result.h"

namespace gb::cli {

struct RunPaths {
  struct Output {
    std::string path;
    std::string what;  // "--junit", "frame shot of s.txt": who writes it
  };
  struct GoldenFolder {
    std::string path;
    std::string script;  // whose goldens it holds
  };
  std::vector<Output> files;    // every file the run may write
  std::vector<Output> folders;  // every folder it writes files into
  std::vector<std::string> inputs;  // every file it reads but the golden pictures
  std::vector<GoldenFolder> goldenFolders;  // the golden pictures, directly in them, are inputs too
  std::vector<std::string> listedFolders;   // the folders named, whose *.txt files are scenarios
};

// The first output that breaks a rule above, as a one-line error: bad
// usage, since the command line named one path for two things.
Status checkRunPaths(const RunPaths& paths);

}  // namespace gb::cli
