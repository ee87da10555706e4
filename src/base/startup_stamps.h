// Start-up phase stamps, for the stamped benchmark build only.
//
// `stamp("phase")` (or `stamp("phase", "name")`) notes, on whichever thread calls it, the monotonic clock
// and that thread's CPU time as the phase ends; `print_stamps()` writes them
// all to standard output, one line each:
//
//   stamp <thread: main|bg> <phase> <wall s.ns> <thread cpu s.ns>
//
// Unless ORVANE_STARTUP_STAMPS is defined both compile to nothing, so the
// calls can stay in the start-up code of the product.
#pragma once

#include <string_view>

#ifdef ORVANE_STARTUP_STAMPS
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#endif

namespace orvane {

#ifdef ORVANE_STARTUP_STAMPS

struct StartupStamp {
  char phase[48];
  bool main_thread;
  timespec wall;
  timespec cpu;
};

inline StartupStamp g_startup_stamps[128];
inline std::atomic<int> g_startup_stamp_count{0};

inline void stamp(std::string_view phase, std::string_view name = {}) {
  const int i = g_startup_stamp_count.fetch_add(1);
  if (i >= static_cast<int>(std::size(g_startup_stamps))) return;
  StartupStamp& s = g_startup_stamps[i];
  clock_gettime(CLOCK_MONOTONIC, &s.wall);
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &s.cpu);
  s.main_thread = gettid() == getpid();
  // One word per phase, "phase:name".
  std::size_t n = 0;
  auto append = [&](std::string_view text) {
    for (char c : text)
      if (n + 1 < sizeof s.phase) s.phase[n++] = c == ' ' ? '_' : c;
  };
  append(phase);
  if (!name.empty()) {
    append(":");
    append(name);
  }
  s.phase[n] = '\0';
}

inline void print_stamps() {
  const int count = std::min(g_startup_stamp_count.load(), static_cast<int>(std::size(g_startup_stamps)));
  for (int i = 0; i < count; ++i) {
    const StartupStamp& s = g_startup_stamps[i];
    std::printf("stamp %s %s %lld.%09ld %lld.%09ld\n", s.main_thread ? "main" : "bg", s.phase,
                static_cast<long long>(s.wall.tv_sec), s.wall.tv_nsec, static_cast<long long>(s.cpu.tv_sec),
                s.cpu.tv_nsec);
  }
}

#else

inline void stamp(std::string_view, std::string_view = {}) {}
inline void print_stamps() {}

#endif

}  // namespace orvane
