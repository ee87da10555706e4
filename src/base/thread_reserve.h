#pragma once
// GLib ends the whole process (GLib-ERROR, SIGTRAP) when it cannot start a
// thread of its own, and GLib, GIO, GTK and Pango start threads whenever
// they need one ('gmain', 'gdbus', a pool's, '[pango] FcInit'), long after
// they were set up. Under a process limit (RLIMIT_NPROC) that the user's
// other processes fill and empty, no look taken beforehand holds for the
// rest of the run. So the launcher keeps threads in reserve: started while
// threads can be had, they wait on a lock, and a thread that GLib asks for
// and the limit refuses runs on one of them instead. The program's own
// threads never draw on it: without one it goes without that feature.
#include <pthread.h>

#include <cstddef>

namespace orvane {

// The reserve the toolkit needs before it is started: GLib's 'gmain' and
// 'gdbus', a thread pool's spawner and one worker, and Pango's two font
// threads, all at one time.
inline constexpr std::size_t kReservedThreads = 6;

// Starts waiting threads until the reserve holds `count`; true when it does.
// Those that could be started stay either way.
bool fill_thread_reserve(std::size_t count = kReservedThreads);

// Fills the reserve again up to the last count asked for, when threads run
// from it have ended and left room: a no-op while it is full, and at most one
// try a second while the limit still refuses.
void refill_thread_reserve();

// Threads waiting in the reserve now.
std::size_t threads_in_reserve();

// How a thread is started (pthread_create's form).
using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Starts `start(arg)` through `create`. When that is refused for want of
// room (EAGAIN) and `may_use_reserve(asker)` says the code asking (a return
// address) cannot go without, it runs on a reserved thread instead, which
// `thread` then names: joinable, or detached when `attributes` say so. The
// start routine gets the asking thread's signal mask, as a new thread would.
int start_thread(ThreadCreate create, bool (*may_use_reserve)(const void* asker), const void* asker, pthread_t* thread,
                 const pthread_attr_t* attributes, void* (*start)(void*), void* arg);

// True when `asker` (a code address) lies in GLib, which ends the process
// when it cannot have a thread (GIO, GTK and Pango start theirs through it).
bool asked_by_glib(const void* asker);

}  // namespace orvane
