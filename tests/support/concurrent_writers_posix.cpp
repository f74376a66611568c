// Concurrent writers as child processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/concurrent_writers.h"

namespace dorvane::testing {

void RunConcurrentWriters(const std::vector<std::function<void()>>& writers) {
  std::vector<pid_t> children;
  for (const std::function<void()>& writer : writers) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        writer();
      } catch (...) {
        // An exception that left this block would unwind into the child's copy of the test runner,
        // so it becomes an exit status.
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status, hence WIFEXITED comes first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace dorvane::testing
