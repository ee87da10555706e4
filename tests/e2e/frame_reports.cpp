// The end-to-end build announces every run of the frame routine and every
// presented frame on standard output, so tests wait for a fresh frame
// instead of sleeping.
#include <cstdio>

#include "main/sdl_platform.h"

namespace orvane {

namespace {
void announce(const char* what, std::uint64_t frame) {
  std::printf("%s %llu\n", what, static_cast<unsigned long long>(frame));
  std::fflush(stdout);
}
}  // namespace

LoopObserver program_loop_observer() {
  return {[](std::uint64_t frame) { announce("frame", frame); },
          [](std::uint64_t frame) { announce("presented", frame); },
          [](float scale) {
            std::printf("fonts %g\n", static_cast<double>(scale));
            std::fflush(stdout);
          }};
}

}  // namespace orvane
