#pragma once
// Turning embedded images into pixels.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvane {

// 8-bit RGBA, rows top to bottom, straight (not premultiplied) alpha.
struct RgbaImage {
  std::vector<std::uint8_t> pixels;  // 4 * width * height bytes
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Decodes bytes whose format is recognised from their content (PNG).
std::optional<RgbaImage> decode_image(std::span<const std::uint8_t> bytes);

// Looks the path up in the asset store and decodes it; nothing when either fails.
std::optional<RgbaImage> load_rgba(std::string_view path);

// Every picture of an icon file (the .ico container: one square picture a
// size, each stored as PNG), smallest first. Pictures stored in another
// form, or that do not decode, are left out; a file that is not an icon file
// gives none.
std::vector<RgbaImage> decode_icon_sizes(std::span<const std::uint8_t> file);

// The pictures of the icon file at `path` in the asset store.
std::vector<RgbaImage> load_icon_sizes(std::string_view path);

}  // namespace orvane
