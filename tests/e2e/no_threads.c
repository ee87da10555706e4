/* Loaded first into the launcher by an end-to-end test: threads the process
   asks for cannot be started, as under a process limit that is used up at
   that moment.
   - ORVANE_REFUSED_THREADS=N: the first N threads are refused; later ones
     start (the desktop libraries cannot live without theirs).
   - ORVANE_THREADS_ONLY_FROM=A,B,...: a thread is refused unless the
     routine it would run lives in a library whose path contains one of A,
     B, ... (e.g. "libstdc++" lets the program's std::threads start, and no
     one else's). The routine, not the caller: the launcher passes every
     request on through its own pthread_create.
   - ORVANE_REFUSED_STARTS_IN=A,B,...: a thread is refused when the routine
     it would run lives in a library whose path contains one of A, B, ...
     (e.g. "libglib" refuses GLib's own threads). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

typedef int (*create_fn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

/* Whether the code at `address` lives in a library named in the list. */
static int lives_in(const void* address, const char* names) {
  Dl_info info;
  if (!dladdr(address, &info) || !info.dli_fname) return 0;
  char list[1024];
  strncpy(list, names, sizeof list - 1);
  list[sizeof list - 1] = '\0';
  char* rest = list;
  for (char* part = strtok_r(list, ",", &rest); part; part = strtok_r(NULL, ",", &rest))
    if (*part && strstr(info.dli_fname, part)) return 1;
  return 0;
}

static int runs_allowed_code(void* (*start)(void*)) {
  const char* allowed = getenv("ORVANE_THREADS_ONLY_FROM");
  return !allowed || lives_in((const void*)start, allowed);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
  static atomic_int asked;
  const char* refused = getenv("ORVANE_REFUSED_THREADS");
  if (atomic_fetch_add(&asked, 1) < (refused ? atoi(refused) : 0)) return EAGAIN;
  if (!runs_allowed_code(start)) return EAGAIN;
  const char* refused_starts = getenv("ORVANE_REFUSED_STARTS_IN");
  if (refused_starts && lives_in((const void*)start, refused_starts)) return EAGAIN;
  create_fn next = (create_fn)dlsym(RTLD_NEXT, "pthread_create");
  return next(thread, attr, start, arg);
}
