#pragma once
// Whether the desktop session's D-Bus can be found without starting one.

namespace orvane {

// True when the session bus has a known place: a non-empty address
// (DBUS_SESSION_BUS_ADDRESS), or a socket named "bus" in the absolute
// runtime folder ($XDG_RUNTIME_DIR). Otherwise GLib and libdbus would
// autolaunch a bus on X11, which outlives the launcher. Arguments are the
// raw variables (null when unset).
bool session_bus_known(const char* address, const char* runtime_dir);

}  // namespace orvane
