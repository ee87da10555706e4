#pragma once
// The one piece of state kept between runs: the licence acceptance marker,
// "eula_accepted" in the user's configuration folder.
#include <filesystem>
#include <optional>

namespace orvane {

// $XDG_CONFIG_HOME (only when absolute), else the home folder's ".config",
// followed by "orvane-studio-launcher". Located anew on every call.
std::optional<std::filesystem::path> settings_folder();

// True exactly when the marker is a regular file of at most 4 KiB holding
// "1" once surrounding white space is removed. Anything else at that path (a
// folder, a FIFO, a device, an unreadable file) means "not accepted"; it
// never blocks and never throws.
bool read_acceptance();

// Writes the single byte "1", creating the folder; every failure is
// swallowed. Only a regular file (or a link to one) is written: something
// else at that path is left as it is, without blocking on a FIFO.
void record_acceptance();

}  // namespace orvane
