// The counting pthread_create (see ThreadStarts.h). The program's own
// definition is found before the C library's, so the standard library's
// thread start reaches it; the next definition (the C library's, or a
// sanitizer's that wraps it) does the work.
#include "tests/ThreadStarts.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

namespace {

std::atomic<int> gStarted{0};

}  // namespace

int ThreadsStarted() noexcept {
  return gStarted.load();
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) noexcept {
  using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto next = reinterpret_cast<TCreate>(::dlsym(RTLD_NEXT, "pthread_create"));
  gStarted.fetch_add(1);
  return next(thread, attr, start, arg);
}
