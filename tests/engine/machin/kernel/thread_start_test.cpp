// A shared pass whose threads the system cannot all start ends with an
// error that says so, once the threads that did start have ended.
// This executable defines pthread_create itself, so that the standard
// library's threads come through it: after FailThreadStart(n) the n-th
// call from then on fails with EAGAIN, as when the system is out of
// threads.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "engine/machin/kernel.h"
#include "engine/machin/series.h"

namespace {

std::atomic<int> callsLeft{0};  // 0: every call starts its thread

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*start)(void*), void* arg) {
  using Create =
      int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real =
      reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (callsLeft.load() > 0 && callsLeft.fetch_sub(1) == 1) return EAGAIN;
  return real(thread, attr, start, arg);
}

namespace dorvane {
namespace {

// Long enough for eight threads to share the first blocks.
constexpr std::int32_t kDigits = 70000;

TEST(ThreadStart, AFailedStartEndsThePassWithAnErrorSayingSo) {
  for (const std::int32_t threads : {2, 3, 8}) {
    for (std::int32_t failing = 1; failing < threads; ++failing) {
      SCOPED_TRACE(std::to_string(threads) + " threads, start " +
                   std::to_string(failing) + " fails");
      SeriesArrays arrays = AllocateSeriesArrays(kDigits);
      PassOptions options;
      options.threads = threads;
      callsLeft = failing;
      try {
        ArctanPass(arrays, kFirstPass, options);
        ADD_FAILURE() << "the pass ended without the error";
      } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::resource_unavailable_try_again);
        EXPECT_STREQ(error.what(),
                     ("cannot start a thread of the computation: " +
                      error.code().message())
                         .c_str());
      }
      callsLeft = 0;
      // The threads that started have ended, and the next pass runs.
      PassTrace trace;
      ArctanPass(arrays, kFirstPass, options, &trace);
      EXPECT_EQ(trace.threads, threads);
    }
  }
}

}  // namespace
}  // namespace dorvane
