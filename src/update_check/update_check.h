#pragma once
// Starts the update check on its own thread; the GUI thread polls the
// returned receiver and never waits for the network.
#include <optional>

#include "update_check/endpoint_client.h"
#include "update_check/update_types.h"

namespace orvane {

// Runs check_once(config) on a detached thread. The receiver gets
// UpdateAvailable for a newer version, NoUpdate when there is none or the
// check failed, and nothing at all when the HTTP client could not be created.
// Nothing when the thread cannot be started (a used-up process limit): then
// no check is made.
std::optional<UpdateReceiver> spawn_check(CheckConfig config);

}  // namespace orvane
