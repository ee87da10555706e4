#pragma once
// Starts the update check on its own thread; the GUI thread polls the
// returned receiver and never waits for the network.
#include "update_check/endpoint_client.h"
#include "update_check/update_types.h"

namespace orvane {

// The service address and token this build was configured with, and the
// package format of the machine it runs on. Defined by the program being
// linked (update_settings.cpp beside the start-up code), so a test build of the launcher can
// point at a local service without touching the library.
CheckConfig production_check_config();

// Runs check_once(production_check_config()) on a detached thread.
UpdateReceiver spawn_check();

// Runs check_once(config) on a detached thread. The receiver gets
// UpdateAvailable for a newer version, NoUpdate when there is none or the
// check failed, and nothing at all when the HTTP client could not be created.
// A thread that cannot be started ends the program with status 1.
UpdateReceiver spawn_check(CheckConfig config);

}  // namespace orvane
