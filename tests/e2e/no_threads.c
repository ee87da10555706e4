/* Loaded first into the launcher by an end-to-end test: the first
   ORVANE_REFUSED_THREADS threads the process asks for cannot be started, as
   under a process limit that is used up at that moment; later ones start
   (the desktop libraries cannot live without theirs). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  static atomic_int asked;
  const char* refused = getenv("ORVANE_REFUSED_THREADS");
  if (atomic_fetch_add(&asked, 1) < (refused ? atoi(refused) : 0)) return EAGAIN;
  create_fn next = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
  return next(thread, attr, start, arg);
}
