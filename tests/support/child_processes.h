// Runs code in several child processes at once, for tests of what happens
// when separate runs of the program work on one file.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace dorvane::testing {

// Forks one child per value and calls work(value) in it; a child that
// throws exits with 1. Waits for all of them and expects each to exit 0.
template <class T>
void RunInChildProcesses(const std::vector<T>& values,
                         const std::function<void(const T&)>& work) {
  std::vector<pid_t> children;
  for (const T& value : values) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        work(value);
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

}  // namespace dorvane::testing
