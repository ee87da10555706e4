#pragma once
// The one way out when the connection to the display is lost, whoever
// notices it first: the window's loop, Xlib, or the tray's toolkit.

namespace orvane {

// Writes "Error: the connection to the display was lost" to standard error,
// calls `remove_files` (when given) and ends the process with status 1.
// Async-signal-safe, so it may run inside a library's own error handling.
[[noreturn]] void end_for_lost_display(void (*remove_files)());

}  // namespace orvane
