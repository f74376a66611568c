#include "engine/parallel/tasks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "engine/stop.h"

namespace dorvane {

namespace {

// Thread starts left before the tests' seam makes them fail; negative:
// never.
std::atomic<int> startsBeforeFailure{-1};

std::thread StartThread(std::function<void()> body) {
  int left = startsBeforeFailure.load();
  while (left > 0 &&
         !startsBeforeFailure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {
    throw std::system_error(EAGAIN, std::generic_category(),
                            "thread start refused");
  }
  return std::thread(std::move(body));
}

// The threads that every set of tasks borrows: started when a set asks for
// more than are waiting, parked on a condition variable between sets (a
// waiting thread takes no processor time), and kept for the next set, so
// that the many small sets of a product or a merge start no thread each.
// Never destroyed: the process's end takes its threads.
class Pool {
 public:
  // Queues a job and wakes or starts a thread for it. Throws
  // std::system_error when a thread is needed and cannot be started; the
  // job then stays queued for the next thread that is free (a job must be
  // harmless when it runs late).
  void Submit(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > waiting_) {
      lock.unlock();
      StartThread([this] { Serve(); }).detach();
      return;
    }
    wake_.notify_one();
  }

  // Lets every waiting thread end, so that later sets start threads anew
  // (the tests of a refused start need them to).
  void RetireWaiting() {
    const std::lock_guard lock(mutex_);
    retiring_ = waiting_;
    wake_.notify_all();
  }

 private:
  // Each thread runs the queued jobs one at a time; a job touches only what
  // its set gave it.
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      while (jobs_.empty()) {
        if (retiring_ > 0) {
          --retiring_;
          return;
        }
        ++waiting_;
        wake_.wait(lock);
        --waiting_;
      }
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::size_t waiting_ = 0;
  std::size_t retiring_ = 0;
};

Pool& ThePool() {
  static Pool* const pool = new Pool;
  return *pool;
}

// The first failure of a set of tasks; later ones are dropped.
class FirstFailure {
 public:
  void Note(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    if (!failure_) failure_ = std::move(failure);
    failed_ = true;
  }
  bool Failed() const { return failed_; }
  void RethrowIfAny() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr failure_;
  std::atomic<bool> failed_{false};
};

// One call of RunTasks: its tasks and how far they have come, shared by the
// caller and the pool's threads that help it. A helper that comes after
// the caller has closed the set leaves at once, so the caller waits only
// for the helpers at work.
class TaskSet {
 public:
  TaskSet(std::vector<std::function<void()>> tasks, std::stop_token stop)
      : tasks_(std::move(tasks)), stop_(std::move(stop)) {}

  // Takes the next task that nobody has taken, while no task has failed
  // and no stop is asked for; a task is the only code that touches what
  // it writes.
  void Work() {
    while (!failure_.Failed()) {
      if (stop_.stop_requested()) {
        failure_.Note(std::make_exception_ptr(Stopped()));
        return;
      }
      const std::size_t i = next_.fetch_add(1);
      if (i >= tasks_.size()) return;
      try {
        tasks_[i]();
      } catch (...) {
        failure_.Note(std::current_exception());
      }
    }
  }

  // A pool thread's part.
  void Help() {
    {
      const std::lock_guard lock(mutex_);
      if (closed_) return;
      ++helping_;
    }
    Work();
    const std::lock_guard lock(mutex_);
    if (--helping_ == 0) done_.notify_all();
  }

  void NoteFailure(std::exception_ptr failure) {
    failure_.Note(std::move(failure));
  }

  // The caller's end: no helper joins any more, and those at work finish.
  void CloseAndWait() {
    std::unique_lock lock(mutex_);
    closed_ = true;
    done_.wait(lock, [this] { return helping_ == 0; });
  }

  void RethrowIfAny() const { failure_.RethrowIfAny(); }
  std::size_t size() const { return tasks_.size(); }

 private:
  const std::vector<std::function<void()>> tasks_;
  const std::stop_token stop_;
  std::atomic<std::size_t> next_{0};
  FirstFailure failure_;
  std::mutex mutex_;
  std::condition_variable done_;
  int helping_ = 0;
  bool closed_ = false;
};

}  // namespace

void FailThreadStartsAfterForTests(int starts) {
  startsBeforeFailure = starts;
  if (starts >= 0) ThePool().RetireWaiting();
}

void RunTasks(std::vector<std::function<void()>> tasks, int threads,
              const std::stop_token& stop) {
  const auto set = std::make_shared<TaskSet>(std::move(tasks), stop);
  const std::size_t helpers =
      set->size() == 0
          ? 0
          : std::min(set->size(),
                     static_cast<std::size_t>(std::max(threads, 1))) -
                1;
  for (std::size_t i = 0; i < helpers; ++i) {
    try {
      ThePool().Submit([set] { set->Help(); });
    } catch (const std::system_error& error) {
      set->NoteFailure(std::make_exception_ptr(ThreadStartFailure(
          std::string("cannot start a thread of the computation: ") +
          error.code().message())));
      break;
    }
  }
  // The caller's thread works too, unless a start failed: then the tasks
  // that started finish and nothing more begins.
  set->Work();
  set->CloseAndWait();
  set->RethrowIfAny();
}

void RunBoth(const std::function<void()>& first,
             const std::function<void()>& second, int threads,
             const std::stop_token& stop) {
  RunTasks({first, second}, threads, stop);
}

}  // namespace dorvane
