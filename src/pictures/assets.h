#pragma once
// The read-only store of files compiled into the program from assets/.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvane {

struct AssetEntry {
  std::string_view path;                       // relative to assets/, "/"-separated
  std::span<const std::uint8_t> data;          // the bytes inside the program, valid for the whole run
  std::array<std::uint8_t, 32> hash;           // SHA-256 of data
  std::optional<std::uint64_t> last_modified;  // seconds since 1970, when the program was built
  std::optional<std::uint64_t> created;        // absent where the file system does not report it
};

struct Assets {
  // Every entry, sorted ascending by path in byte-wise order.
  static std::span<const AssetEntry> entries();
  // Looks a path up. Backslashes count as "/"; nothing else is normalised
  // (no case folding, no trimming, no removal of a leading "/" or "./").
  static const AssetEntry* get(std::string_view path);
};

// The application's icon: the tray's, and the window's at the sizes desktops
// use (16 to 256 px, drawn for each size from the same artwork).
inline constexpr std::string_view kAppIconPath = "branding/app_icon.png";
inline constexpr std::string_view kAppIconSizesPath = "branding/app_icon.ico";

// The UI font (from the Debian font package), embedded beside the assets.
std::span<const std::uint8_t> embedded_ui_font();

// Once an embedded file has been read (a picture decoded, the font's glyphs
// rasterised), its pages are taken out of the process's resident memory:
// the bytes stay in the program file and are read back if used again. Only
// whole pages of the file are let go, never a neighbour's.
void release_asset_pages(std::string_view path);
void release_ui_font_pages();

}  // namespace orvane
