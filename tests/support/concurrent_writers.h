// Runs several writers at the same time, for tests of what happens when
// separate runs of the program work on one file.
#pragma once

#include <functional>
#include <vector>

namespace dorvane::testing {

// Starts every writer at once and waits for all of them; each must return
// normally (a writer that throws fails the test). On POSIX each writer is a
// child process of its own (concurrent_writers_posix.cpp). Windows has no
// fork: each writer is a thread (concurrent_writers_windows.cpp), and since
// the program opens the file anew for every append and Windows ties its
// file locks to the open handle, threads contend for the file as processes
// do.
void RunConcurrentWriters(const std::vector<std::function<void()>>& writers);

}  // namespace dorvane::testing
