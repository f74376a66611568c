// Running the pieces of one computation on several threads, for both
// methods' big-number arithmetic.
//
// Every piece of work that runs beside another one says what it reads and
// what it writes, and no piece writes anything that another one reads or
// writes: inputs are const, outputs are distinct objects. RunTasks is the
// one way to run pieces at once, on threads borrowed from one pool;
// BinarySplit is the one recursion that halves a range between threads
// (after FLINT's flint_parallel_binary_splitting: a base case, a middle and
// a merge).
//
// Failures: a task that throws, a thread that cannot be started
// (ThreadStartFailure) and a stop request (dorvane::Stopped) all end the
// set the same way: no new task starts, the running ones finish, every
// thread is joined, and the first failure is rethrown to the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <stop_token>
#include <utility>
#include <vector>

namespace dorvane {

// A thread of the computation could not be started (the system's limit on
// threads or memory): the run cannot go on as asked.
class ThreadStartFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs every task once, on at most `threads` threads (the caller's
// included), and returns when all are done. Tasks start in the order given,
// so the longest should come first. See above for failures; stop is looked
// at before each task starts.
void RunTasks(std::vector<std::function<void()>> tasks, int threads,
              const std::stop_token& stop = {});

// Runs first and second at once when threads >= 2, one after the other
// otherwise. Each must write nothing that the other reads or writes.
void RunBoth(const std::function<void()>& first,
             const std::function<void()>& second, int threads,
             const std::stop_token& stop = {});

// The binary splitting of a range [a, b) of terms into a Result, on up to
// `threads` threads: while more than one thread is left and the range has
// more than one term, it is cut at middle(a, b) (a < m < b), the halves are
// computed at once on half the threads each, and merge(left, right, threads)
// makes the range's result in left from both. A range left to one thread
// (or of one term) is the base case's, whole. The halves' tasks write only
// their own Result; the merge runs after both have ended.
template <class Result>
struct BinarySplitting {
  std::function<void(std::int64_t a, std::int64_t b, Result& out)> basecase;
  std::function<std::int64_t(std::int64_t a, std::int64_t b)> middle;
  std::function<void(std::int64_t a, std::int64_t m, std::int64_t b,
                     Result& left, Result& right, int threads)>
      merge;
};

template <class Result>
void BinarySplit(const BinarySplitting<Result>& steps, std::int64_t a,
                 std::int64_t b, int threads, const std::stop_token& stop,
                 Result& out) {
  if (threads <= 1 || b - a <= 1) {
    steps.basecase(a, b, out);
    return;
  }
  const std::int64_t m = steps.middle(a, b);
  const int leftThreads = threads / 2;
  Result right;
  // Left half: writes out only; right half: writes right only.
  RunBoth([&] { BinarySplit(steps, a, m, leftThreads, stop, out); },
          [&] { BinarySplit(steps, m, b, threads - leftThreads, stop, right); },
          2, stop);
  steps.merge(a, m, b, out, right, threads);
}

// For the tests of the failure path: makes thread starts fail once
// `starts` more threads have been started (std::system_error, as from the
// system); a negative value lets every start succeed again.
void FailThreadStartsAfterForTests(int starts);

}  // namespace dorvane
