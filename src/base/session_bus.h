#pragma once
// Whether the desktop session's D-Bus can be found, and whether a bus
// answers, without starting one.
#include <chrono>
#include <string_view>

namespace orvane {

// True when the session bus has a known place: an address
// (DBUS_SESSION_BUS_ADDRESS) other than "disabled:" and not only
// "autolaunch:", or a socket named "bus" in the absolute runtime folder
// ($XDG_RUNTIME_DIR). Otherwise libdbus (SDL's, the accessibility bridge's)
// and GLib would autolaunch a bus on X11, which outlives the launcher.
// Arguments are the raw variables (null when unset).
bool session_bus_known(const char* address, const char* runtime_dir);

// True when a bus at `address` (a D-Bus address list, entries separated by
// ';', each given `patience`) answers: one of its local sockets (unix:path=,
// unix:abstract=, unix:runtime=yes with `runtime_dir`) takes a connection
// and answers the first line of the handshake. Other transports (tcp and
// the like) are taken on trust; "autolaunch:" and listening-only entries
// never answer. libdbus and GLib wait minutes on a bus that takes
// connections but never answers (a stopped daemon); this waits `patience`.
bool bus_answers(std::string_view address, const char* runtime_dir, std::chrono::milliseconds patience);

// Leaves the session bus to SDL, GTK and GIO only when it is known and
// answers; otherwise sets the address to "disabled:", which libdbus and GLib
// both refuse at once instead of autolaunching a bus or waiting on one that
// never answers. With a session bus, the system bus SDL connects to as well
// is looked at the same way (libdbus waits on it without end). Call first
// thing in main, before any thread starts (it changes the environment).
void keep_buses_from_holding_up_start();

}  // namespace orvane
