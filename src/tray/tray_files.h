#pragma once
// The tray's one file on disk: desktop tray hosts take the icon as a file
// path, never as pixels, so the app icon is written as a PNG into a private
// folder for as long as the tray lives.
#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// The folder the private folder is made in: $XDG_RUNTIME_DIR when it is an
// absolute path to a writable directory, else $TMPDIR on the same terms, else
// /tmp. Arguments are the raw variables (null when unset).
std::string private_folder_base(const char* runtime_dir, const char* tmpdir);

// Makes a fresh 0700 folder with an unpredictable name under the base above
// and writes the pixels (tightly packed 8-bit RGBA) into it as a PNG. Returns
// the file's absolute path; on any failure nothing is left behind. The
// folder is recorded for remove_tray_files(), replacing any earlier record
// (whose files are removed first).
std::optional<std::string> write_private_icon(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height);

}  // namespace orvane
