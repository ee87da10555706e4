/* Loaded first into the launcher by an end-to-end test: threads the process
   asks for cannot be started, as under a process limit that is used up at
   that moment.
   - ORVANE_REFUSED_THREADS=N: the first N threads are refused; later ones
     start (the desktop libraries cannot live without theirs).
   - ORVANE_THREADS_ONLY_FROM=A,B,...: a thread is refused unless the code
     asking for it lives in a library whose path contains one of A, B, ...
     (e.g. "libstdc++" lets the program's std::threads start, and no one
     else's). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

static int asked_from_allowed_library(const void* caller) {
  const char* allowed = getenv("ORVANE_THREADS_ONLY_FROM");
  if (!allowed) return 1;
  Dl_info info;
  if (!dladdr(caller, &info) || !info.dli_fname) return 0;
  char list[1024];
  strncpy(list, allowed, sizeof list - 1);
  list[sizeof list - 1] = '\0';
  char* rest = list;
  for (char* part = strtok_r(list, ",", &rest); part; part = strtok_r(NULL, ",", &rest))
    if (*part && strstr(info.dli_fname, part)) return 1;
  return 0;
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  static atomic_int asked;
  const char* refused = getenv("ORVANE_REFUSED_THREADS");
  if (atomic_fetch_add(&asked, 1) < (refused ? atoi(refused) : 0)) return EAGAIN;
  if (!asked_from_allowed_library(__builtin_return_address(0))) return EAGAIN;
  create_fn next = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
  return next(thread, attr, start, arg);
}
