#pragma once
// GLib ends the whole process (GLib-ERROR, SIGTRAP) when it cannot start a
// thread of its own ('gmain', 'gdbus'), as under a used-up process limit
// (RLIMIT_NPROC). The parts that start GLib (the tray's toolkit, the
// accessibility bridge) ask first whether threads can still be had.
#include <cstddef>

namespace orvane {

// Starts `count` threads at once and ends them again: true when all of them
// could be started. A check at one moment, not a reservation.
bool threads_to_spare(std::size_t count);

}  // namespace orvane
