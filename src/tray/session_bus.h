#pragma once
// Whether the desktop session's D-Bus can be found without starting one.

namespace orvane {

// True when the session bus has a known place: an address
// (DBUS_SESSION_BUS_ADDRESS) other than the one below, or a socket named
// "bus" in the absolute runtime folder ($XDG_RUNTIME_DIR). Otherwise libdbus
// (SDL's, the accessibility bridge's) and GLib would autolaunch a bus on
// X11, which outlives the launcher. Arguments are the raw variables (null
// when unset).
bool session_bus_known(const char* address, const char* runtime_dir);

// With no known session bus, sets the address to "disabled:", which libdbus
// and GLib both refuse at once instead of autolaunching a bus. Call first
// thing in main, before any thread starts (it changes the environment).
void keep_session_bus_from_autolaunching();

}  // namespace orvane
