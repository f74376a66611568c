// Runs a program in a given working directory and collects what it printed.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvane::testing {

// Where the program's standard output goes.
enum class StandardOutput {
  Captured,    // into ProcessResult::out
  DevFull,     // /dev/full: every write fails with ENOSPC
  ClosedPipe,  // a pipe whose reading end is already closed: EPIPE
};

// How the process is started, beyond its arguments and folder.
struct ProcessOptions {
  StandardOutput standardOutput = StandardOutput::Captured;
  // RLIMIT_FSIZE of the process, in bytes.
  std::optional<rlim_t> fileSizeLimit;
  // RLIMIT_AS of the process (ulimit -v), in bytes.
  std::optional<rlim_t> addressSpaceLimit;
  // Runs the process as this user (and its group); needs root. The program
  // then runs from a copy that user can reach (ProgramCopy).
  std::optional<uid_t> user;
  std::optional<gid_t> group;
  // Standard error on a pseudo-terminal, so that the program sees a
  // terminal there; what it wrote to it still comes back in err.
  bool terminalError = false;
  // The columns of that pseudo-terminal; 0 leaves them unset.
  unsigned short terminalColumns = 0;
  // Variables added to the process's environment (name, value).
  std::vector<std::pair<std::string, std::string>> environment;
  // Called on a thread of its own with the process's id while the process
  // runs and its output is collected (to signal it, for example).
  std::function<void(pid_t)> whileRunning;
};

struct ProcessResult {
  int exitStatus = -1;  // -1 when the process did not exit normally
  int signal = 0;       // the signal that ended it, if any
  std::string out;
  std::string err;
};

ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& workingDirectory,
                         const ProcessOptions& options = {});

// Starts a program with standard output and error discarded and returns its
// process id.
int StartProcess(const std::string& program,
                 const std::vector<std::string>& args,
                 const std::string& workingDirectory);

}  // namespace dorvane::testing
