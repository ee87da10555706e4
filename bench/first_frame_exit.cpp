// The start-up benchmark's build: it reports when its first frame is on the
// screen (on the monotonic clock) and ends there.
#include <GL/gl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "base/startup_stamps.h"
#include "main/program.h"
#include "tray/tray.h"

int main() {
  using namespace orvane;
  LoopObserver observer{nullptr,
                        [](std::uint64_t) {
                          glFinish();
                          stamp("finished");
                          timespec now{};
                          clock_gettime(CLOCK_MONOTONIC, &now);
                          std::printf("first frame presented at %lld.%09ld\n", static_cast<long long>(now.tv_sec),
                                      now.tv_nsec);
                          print_stamps();
                          remove_tray_files();
                          std::fflush(nullptr);
                          _exit(0);
                        },
                        nullptr, nullptr};
  run_program({production_check_config(), observer});
}
