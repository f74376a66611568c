// Runs a program in a given working directory and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace dorvane::testing {

struct ProcessResult {
  int exitStatus = -1;  // -1 when the process did not exit normally
  int signal = 0;       // the signal that ended it, if any
  std::string out;
  std::string err;
};

ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& workingDirectory);

// Starts a program with standard output and error discarded and returns its
// process id.
int StartProcess(const std::string& program,
                 const std::vector<std::string>& args,
                 const std::string& workingDirectory);

}  // namespace dorvane::testing
