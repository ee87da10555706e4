#include "base/thread_reserve.h"

#include <dlfcn.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

// Sanitizers put their own pthread_create in the program; there the reserve
// is filled but nothing draws on it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVANE_THREAD_START_OWN 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ORVANE_THREAD_START_OWN 0
#endif
#endif
#ifndef ORVANE_THREAD_START_OWN
#define ORVANE_THREAD_START_OWN 1
#endif

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// While the limit refuses, a refill is tried this often at most.
constexpr auto kRefillPause = 1s;

// One waiting thread, and the work it is handed.
struct Reserved {
  pthread_t thread{};
  void* (*start)(void*) = nullptr;
  void* arg = nullptr;
  sigset_t mask{};
};

struct Reserve {
  std::mutex mutex;
  std::condition_variable handed;
  std::vector<Reserved*> waiting;
  std::size_t wanted = 0;
  Clock::time_point last_try{};
};

// Never destroyed: reserved threads may still wait on it while the process ends.
Reserve& reserve() {
  static auto* const instance = new Reserve;
  return *instance;
}

// The C library's pthread_create (or a preloaded library's), past the
// program's own.
ThreadCreate next_create() {
#if ORVANE_THREAD_START_OWN
  static const auto next = reinterpret_cast<ThreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
  return next;
#else
  return &::pthread_create;
#endif
}

void* wait_in_reserve(void* place) {
  auto* slot = static_cast<Reserved*>(place);
  Reserve& pool = reserve();
  {
    std::unique_lock lock(pool.mutex);
    pool.handed.wait(lock, [slot] { return slot->start != nullptr; });
  }
  pthread_sigmask(SIG_SETMASK, &slot->mask, nullptr);
  void* (*start)(void*) = slot->start;
  void* arg = slot->arg;
  delete slot;
  return start(arg);
}

// The stack every reserved thread has: the process's default.
std::size_t default_stack_size() {
  pthread_attr_t defaults;
  std::size_t size = 0;
  if (pthread_getattr_default_np(&defaults) == 0) {
    pthread_attr_getstacksize(&defaults, &size);
    pthread_attr_destroy(&defaults);
  }
  return size;
}

// Hands `start(arg)` to a waiting thread; EAGAIN when none waits or the
// asker wants a bigger stack than they have.
int run_on_reserve(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* arg) {
  int detach = PTHREAD_CREATE_JOINABLE;
  if (attributes) {
    std::size_t stack = 0;
    if (pthread_attr_getstacksize(attributes, &stack) == 0 && stack > default_stack_size()) return EAGAIN;
    pthread_attr_getdetachstate(attributes, &detach);
  }
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  Reserve& pool = reserve();
  pthread_t chosen{};
  {
    std::lock_guard lock(pool.mutex);
    if (pool.waiting.empty()) return EAGAIN;
    Reserved* slot = pool.waiting.back();
    pool.waiting.pop_back();
    slot->mask = mask;
    slot->arg = arg;
    slot->start = start;
    chosen = slot->thread;
  }
  *thread = chosen;
  pool.handed.notify_all();
  if (detach == PTHREAD_CREATE_DETACHED) pthread_detach(chosen);
  return 0;
}

}  // namespace

bool fill_thread_reserve(std::size_t count) {
  Reserve& pool = reserve();
  {
    std::lock_guard lock(pool.mutex);
    pool.wanted = count;
    pool.last_try = Clock::now();
  }
  // Waiting threads take no signal meant for the process.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  for (;;) {
    {
      std::lock_guard lock(pool.mutex);
      if (pool.waiting.size() >= count) break;
    }
    auto* slot = new Reserved;
    if (next_create()(&slot->thread, nullptr, &wait_in_reserve, slot) != 0) {
      delete slot;
      break;
    }
    std::lock_guard lock(pool.mutex);
    pool.waiting.push_back(slot);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return threads_in_reserve() >= count;
}

void refill_thread_reserve() {
  Reserve& pool = reserve();
  std::size_t wanted = 0;
  {
    std::lock_guard lock(pool.mutex);
    if (pool.waiting.size() >= pool.wanted || Clock::now() - pool.last_try < kRefillPause) return;
    wanted = pool.wanted;
  }
  fill_thread_reserve(wanted);
}

std::size_t threads_in_reserve() {
  Reserve& pool = reserve();
  std::lock_guard lock(pool.mutex);
  return pool.waiting.size();
}

int start_thread(ThreadCreate create, bool (*may_use_reserve)(const void* asker), const void* asker, pthread_t* thread,
                 const pthread_attr_t* attributes, void* (*start)(void*), void* arg) {
  const int result = create(thread, attributes, start, arg);
  if (result != EAGAIN || !may_use_reserve(asker)) return result;
  return run_on_reserve(thread, attributes, start, arg) == 0 ? 0 : result;
}

bool asked_by_glib(const void* asker) {
  Dl_info info{};
  return dladdr(asker, &info) != 0 && info.dli_fname && std::strstr(info.dli_fname, "/libglib-2.0.so");
}

}  // namespace orvane

#if ORVANE_THREAD_START_OWN
// Every thread the process starts passes here (the program defines the
// symbol, so the libraries' calls reach it first): GLib's, when the limit
// refuses them, run on the reserve.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* arg) {
  return orvane::start_thread(orvane::next_create(), &orvane::asked_by_glib, __builtin_return_address(0), thread,
                              attributes, start, arg);
}
#endif
