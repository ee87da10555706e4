/*
 * Probes the process's thread limit by starting real threads that block reading a pipe, then
 * releasing and joining them all.
 */
#include "base/spare_threads.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

namespace orvane {
namespace {

void* wait_for_gate(void* gate) {
  char byte = 0;
  while (read(*static_cast<const int*>(gate), &byte, 1) < 0 && errno == EINTR) {
  }
  return nullptr;
}

}  // namespace

bool threads_to_spare(std::size_t count) {
  int gate[2];
  if (pipe2(gate, O_CLOEXEC) != 0) return false;
  std::vector<pthread_t> started;
  while (started.size() < count) {
    pthread_t thread{};
    // Stops at the first refusal; the threads already started are still released and joined below.
    if (pthread_create(&thread, nullptr, &wait_for_gate, &gate[0]) != 0) break;
    started.push_back(thread);
  }
  close(gate[1]);  // every waiting thread reads the end of the pipe and returns
  for (pthread_t thread : started) pthread_join(thread, nullptr);
  close(gate[0]);
  return started.size() == count;
}

bool room_for_start_up_threads(std::size_t reserved) {
  rlimit limit{};
  if (geteuid() == 0 || (getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY)) return true;
  // For example, 8 cores and `reserved` 2 ask for 8 + 6 + 2 = 16 threads; more than 16 cores count
  // as 16.
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  return threads_to_spare(cores + 6 + reserved);
}

}  // namespace orvane
