/*
 * Spreads independent tasks over the caller's thread and some helpers, and builds large integer
 * products on top of that. The threads draw task indices from one shared counter and share one
 * failure slot, which ends the drawing of further tasks once it is filled. Helpers are joined
 * before that failure is rethrown, so tasks may refer to the caller's locals. A batch of products
 * divides its thread budget among them, and a big product can split once more into two tasks.
 */
#include "engine/chudnovsky/parallel.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "engine/chudnovsky/integer.h"
#include "engine/stop.h"

namespace dorvane::chudnovsky {

namespace {

// Thread starts left before the tests' seam makes them fail; negative:
// never.
std::atomic<int> startsBeforeFailure{-1};

std::thread StartThread(const std::function<void()>& body) {
  int left = startsBeforeFailure.load();
  // A failed exchange reloads left, so concurrent starts each use up one permit. With 2 set, two
  // starts succeed and the count then stays at 0, refusing every later one.
  while (left > 0 &&
         !startsBeforeFailure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {
    throw std::system_error(EAGAIN, std::generic_category(),
                            "thread start refused");
  }
  return std::thread(body);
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
  // Reads failure_ without the lock, so call it only after the helpers are joined.
  void RethrowIfAny() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::mutex mutex_;
  std::exception_ptr failure_;
  std::atomic<bool> failed_{false};
};

}  // namespace

void FailThreadStartsAfterForTests(int starts) { startsBeforeFailure = starts; }

void RunTasks(std::vector<std::function<void()>> tasks, int threads,
              const std::stop_token& stop) {
  std::atomic<std::size_t> next{0};
  FirstFailure failure;
  // Each thread takes the next task that no thread has taken; a task is the
  // only code that touches what it writes.
  auto work = [&] {
    while (!failure.Failed()) {
      // Looked at before each draw, so a running task is not interrupted, and a stop arriving
      // during the last task still ends in Stopped.
      if (stop.stop_requested()) {
        failure.Note(std::make_exception_ptr(Stopped()));
        return;
      }
      const std::size_t i = next.fetch_add(1);
      if (i >= tasks.size()) return;
      try {
        tasks[i]();
      } catch (...) {
        failure.Note(std::current_exception());
      }
    }
  };
  // The caller is one of the workers, hence the minus one: 3 tasks on 8 threads start 2 helpers.
  // The empty case is apart because 0 - 1 would wrap around.
  const std::size_t helpers =
      tasks.empty() ? 0
                    : std::min(tasks.size(),
                               static_cast<std::size_t>(std::max(threads, 1))) -
                          1;
  std::vector<std::thread> pool;
  // Reserved up front so that push_back cannot fail on allocation while joinable threads exist,
  // whose destruction would terminate the program.
  pool.reserve(helpers);
  for (std::size_t i = 0; i < helpers && !failure.Failed(); ++i) {
    try {
      pool.push_back(StartThread(work));
    } catch (const std::system_error& error) {
      failure.Note(std::make_exception_ptr(ThreadStartFailure(
          std::string("cannot start a thread of the computation: ") +
          error.code().message())));
    }
  }
  // The caller's thread works too, unless a start failed: then the tasks
  // that started finish and nothing more begins.
  work();
  for (std::thread& t : pool) t.join();
  failure.RethrowIfAny();
}

void RunBoth(const std::function<void()>& first,
             const std::function<void()>& second, int threads,
             const std::stop_token& stop) {
  RunTasks({first, second}, threads, stop);
}

void Multiply(mpz_ptr out, mpz_srcptr a, mpz_srcptr b, int threads) {
  const std::size_t size = mpz_size(a);
  if (threads < 2 || size < 20000) {
    mpz_mul(out, a, b);
    return;
  }
  // The cut falls on a limb boundary: 20001 limbs give a low part of 10000 and a high part of
  // 10001. Both truncating divisions keep a's sign, so high * 2^bits + low equals a for negative a
  // too.
  const auto bits = static_cast<mp_bitcnt_t>(size / 2 * GMP_NUMB_BITS);
  Integer high, low;
  // Both read a and b; the first writes high only, the second low only.
  RunBoth(
      [&] {
        mpz_tdiv_q_2exp(high, a, bits);
        mpz_mul(high, high, b);
      },
      [&] {
        mpz_tdiv_r_2exp(low, a, bits);
        mpz_mul(low, low, b);
      },
      2);
  mpz_mul_2exp(out, high, bits);
  high.Release();
  mpz_add(out, out, low);
}

void RunProducts(std::span<const Product> products, int threads,
                 const std::stop_token& stop) {
  for (std::size_t i = 0; i < products.size(); ++i) {
    for (std::size_t j = 0; j < products.size(); ++j) {
      const Product& p = products[i];
      const Product& q = products[j];
      // Operands may be shared between products, since they are only read. With i == j this also
      // rejects a product written over its own operand.
      const bool apart =
          p.out != q.a && p.out != q.b && (i == j || p.out != q.out);
      assert(apart);
      if (!apart) {
        throw std::invalid_argument(
            "RunProducts: an output is another product's operand");
      }
    }
  }
  std::vector<std::size_t> order(products.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto weight = [&](std::size_t i) {
    return mpz_size(products[i].a) + mpz_size(products[i].b);
  };
  std::ranges::stable_sort(order, [&](std::size_t x, std::size_t y) {
    return weight(x) > weight(y);
  });
  // 13 threads over 4 products give 3 each; with more products than threads each gets 1.
  const int each = std::max(
      1, std::max(threads, 1) / std::max(static_cast<int>(products.size()), 1));
  std::vector<std::function<void()>> tasks;
  tasks.reserve(order.size());
  for (const std::size_t i : order) {
    // Reads products[i].a and .b, writes products[i].out.
    tasks.emplace_back([&products, i, each] {
      Multiply(products[i].out, products[i].a, products[i].b, each);
    });
  }
  RunTasks(std::move(tasks), threads, stop);
}

}  // namespace dorvane::chudnovsky
