#pragma once
// The one piece of state kept between runs: the licence acceptance marker,
// "eula_accepted" in the user's configuration folder.
#include <filesystem>
#include <optional>

namespace orvane {

// $XDG_CONFIG_HOME (only when absolute), else the home folder's ".config",
// followed by "orvane-studio-launcher". Located anew on every call.
std::optional<std::filesystem::path> settings_folder();

// True exactly when the marker holds "1" once surrounding white space is removed.
bool read_acceptance();

// Writes the single byte "1", creating the folder; every failure is swallowed.
void record_acceptance();

}  // namespace orvane
