#pragma once
// What sets the programs built from the launcher's start-up apart: the
// product, its end-to-end build and the start-up benchmark each have a main()
// that passes its own parts to run_program().
#include "platform/sdl_platform.h"
#include "update_check/endpoint_client.h"

namespace orvane {

struct ProgramParts {
  CheckConfig update_service;  // an empty address: no update check is made
  LoopObserver observer;       // what the program observes of its event loop
};

// Brings up the launcher and runs it until it ends; never returns (the
// process ends with the launcher's exit status).
[[noreturn]] void run_program(const ProgramParts& parts);

// The update service this build was configured with (update_settings.cpp).
CheckConfig production_check_config();

}  // namespace orvane
