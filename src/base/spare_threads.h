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

// Whether a normal start-up can have its threads: Mesa's render threads and
// its queue's (one per core, up to 16), the decoder's and the fonts', a few
// for SDL and the libraries, and `reserved` more kept for GLib. A process
// with no limit to use up (or one the kernel does not hold the superuser
// to) is not looked at, which costs a few milliseconds on a busy machine.
bool room_for_start_up_threads(std::size_t reserved);

}  // namespace orvane
