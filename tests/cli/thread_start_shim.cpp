// Loaded into dorvane-cli with LD_PRELOAD: lets the first
// DORVANE_SHIM_THREAD_STARTS calls of pthread_create through and refuses
// every later one with EAGAIN, as the system does at its limit of threads.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                       void*);

std::atomic<long> started{0};

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                              void* (*start)(void*), void* arg) {
  static const Create next =
      reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  const char* allowed = std::getenv("DORVANE_SHIM_THREAD_STARTS");
  if (allowed != nullptr && started++ >= std::atol(allowed)) return EAGAIN;
  return next(thread, attr, start, arg);
}
