/*
 * Shares a list of tasks among short-lived threads and the caller by one atomic index, so a thread
 * that finishes early takes the next task. RunBoth is the two-task case, and Multiply uses it to
 * split one large product.
 */
#include "engine/chudnovsky/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

#include "engine/chudnovsky/integer.h"

namespace dorvane::chudnovsky {

void RunTasks(std::vector<std::function<void()>> tasks, int threads) {
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto work = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= tasks.size()) return;
      try {
        tasks[i]();
      } catch (...) {
        // A failure does not stop the remaining tasks; only the first exception is kept.
        const std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  // The caller counts as one worker: 3 tasks on 8 threads need 2 helpers. With no tasks nothing is
  // subtracted, which keeps the unsigned count from wrapping.
  const std::size_t helpers =
      std::min(tasks.size(), static_cast<std::size_t>(std::max(threads, 1))) -
      (tasks.empty() ? 0 : 1);
  std::vector<std::thread> pool;
  pool.reserve(helpers);
  for (std::size_t i = 0; i < helpers; ++i) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

void RunBoth(const std::function<void()>& first,
             const std::function<void()>& second, int threads) {
  RunTasks({first, second}, threads);
}

void Multiply(mpz_ptr out, mpz_srcptr a, mpz_srcptr b, int threads) {
  const std::size_t size = mpz_size(a);
  if (threads < 2 || size < 20000) {
    mpz_mul(out, a, b);
    return;
  }
  // Splits on a limb boundary, so a = high * 2^bits + low; 20,001 limbs put 10,000 in low.
  const auto bits = static_cast<mp_bitcnt_t>(size / 2 * GMP_NUMB_BITS);
  Integer high, low;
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

}  // namespace dorvane::chudnovsky
