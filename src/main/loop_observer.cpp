// The product observes nothing of its event loop.
#include "main/sdl_platform.h"

namespace orvane {

LoopObserver program_loop_observer() { return {}; }

}  // namespace orvane
