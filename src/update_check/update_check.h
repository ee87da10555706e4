#pragma once
// Starts the update check on its own thread; the GUI thread polls the
// returned receiver and never waits for the network.
#include "update_check/endpoint_client.h"
#include "update_check/update_types.h"

namespace orvane {

// Runs check_once(config) on a detached thread. The receiver gets
// UpdateAvailable for a newer version, NoUpdate when there is none or the
// check failed, and nothing at all when the HTTP client could not be created.
// A thread that cannot be started ends the program with status 1.
UpdateReceiver spawn_check(CheckConfig config);

}  // namespace orvane
