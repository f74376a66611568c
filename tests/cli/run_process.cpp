/*
 * Runs programs in child processes made by fork, for tests that look at the output and the way a
 * process ended. RunProcess prepares its descriptors and environment in the parent, lets the child
 * apply the options and exec, then gathers both output streams to their end before it reaps the
 * child. StartProcess only launches and leaves the waiting to its caller. A failure up to and
 * including the fork throws, while one in the child can only show as an exit status.
 */
#include "tests/cli/run_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <thread>

#include "tests/support/program_copy.h"

namespace dorvane::testing {

namespace {

// The pointers borrow from program and args, so both must stay alive and unchanged until execve;
// the null entry marks the end for it.
std::vector<char*> Argv(const std::string& program,
                        const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The parent's environment with the given variables added, made before
// the fork; its pointers stay valid while strings lives.
std::vector<char*> Environment(
    const std::vector<std::pair<std::string, std::string>>& added,
    std::vector<std::string>& strings) {
  // All strings are built before the first pointer is taken: a growing vector moves its strings,
  // and with them the characters of short ones.
  for (const auto& [name, value] : added) strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (std::string& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  return envp;
}

// The folder changes first, so a relative program path is resolved against workingDirectory;
// execve searches no PATH. It returns only on failure, and _exit then leaves without flushing
// stdio buffers copied from the parent.
[[noreturn]] void ExecInChild(const std::string& program,
                              const std::vector<std::string>& args,
                              const std::string& workingDirectory,
                              char* const* envp = environ) {
  if (chdir(workingDirectory.c_str()) != 0) _exit(127);
  std::vector<char*> argv = Argv(program, args);
  execve(program.c_str(), argv.data(), envp);
  _exit(127);
}

}  // namespace

ProcessResult RunProcess(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::string& workingDirectory,
                         const ProcessOptions& options) {
  // Another user runs a copy it can reach.
  std::optional<ProgramCopy> copy;
  // The copy lives until RunProcess returns, which is after the child has been waited for.
  if (options.user) copy.emplace(program);
  const std::string executable = copy ? copy->path().string() : program;
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
  if (options.terminalError) {
    // The master end reads, the slave end is the program's terminal.
    errPipe[0] = posix_openpt(O_RDWR | O_NOCTTY);
    if (errPipe[0] < 0 || grantpt(errPipe[0]) != 0 ||
        unlockpt(errPipe[0]) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    errPipe[1] = open(ptsname(errPipe[0]), O_RDWR | O_NOCTTY);
    if (errPipe[1] < 0) throw std::runtime_error("no pseudo-terminal");
    if (options.terminalColumns != 0) {
      winsize size{};
      size.ws_row = 24;
      size.ws_col = options.terminalColumns;
      if (ioctl(errPipe[0], TIOCSWINSZ, &size) != 0) {
        throw std::runtime_error("cannot size the pseudo-terminal");
      }
    }
  } else if (pipe(errPipe) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> environmentStrings;
  const std::vector<char*> envp =
      Environment(options.environment, environmentStrings);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Set up before the redirections below, which replace descriptor 1 again where standard output
    // is not to be captured; out then stays empty.
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    if (options.standardOutput == StandardOutput::DevFull) {
      const int full = open("/dev/full", O_WRONLY);
      if (full < 0 || dup2(full, STDOUT_FILENO) < 0) _exit(126);
    } else if (options.standardOutput == StandardOutput::ClosedPipe) {
      int closed[2];
      if (pipe(closed) != 0 || dup2(closed[1], STDOUT_FILENO) < 0) _exit(126);
      // With no reader left, a write raises SIGPIPE, or fails with EPIPE where that signal is
      // ignored.
      close(closed[0]);
      close(closed[1]);
    }
    if (options.fileSizeLimit) {
      const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.addressSpaceLimit) {
      const rlimit limit{*options.addressSpaceLimit,
                         *options.addressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    // The user changes last: once root is given up, setgroups and setgid would be refused and the
    // child would end with 126.
    if (options.user && setgroups(0, nullptr) != 0) _exit(126);
    if (options.group && setgid(*options.group) != 0) _exit(126);
    if (options.user && setuid(*options.user) != 0) _exit(126);
    ExecInChild(executable, args, workingDirectory, envp.data());
  }
  // The parent's own writing ends must go, or the reads below would never see the end of the
  // output.
  close(outPipe[1]);
  close(errPipe[1]);
  std::jthread watcher;
  if (options.whileRunning) {
    watcher = std::jthread([&options, pid] { options.whileRunning(pid); });
  }

  ProcessResult result;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  // Both streams are served as data comes, since a program blocked on a full error pipe would
  // never finish its standard output. The loop ends when the last holder of each writing end
  // closes it, which may be a descendant of the program.
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // A pseudo-terminal's master reports EIO once the program has exited.
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        // poll ignores a negative descriptor and clears its revents, so a finished stream is not
        // read again.
        fds[i].fd = -1;
        --open;
      }
    }
  }

  // Joined before waitpid: an unreaped child keeps its process id, so a signal sent by
  // whileRunning cannot reach a later process with the same number.
  if (watcher.joinable()) watcher.join();
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit with 3 gives exitStatus 3 and signal 0; a death by SIGKILL gives -1 and 9.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// The child inherits the environment unchanged. The caller has to wait for the returned id, and
// learns only there, from status 127, that the program could not be started.
int StartProcess(const std::string& program,
                 const std::vector<std::string>& args,
                 const std::string& workingDirectory) {
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
    }
    ExecInChild(program, args, workingDirectory);
  }
  return pid;
}

}  // namespace dorvane::testing
