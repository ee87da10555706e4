/*
 * Turns embedded PNG bytes into 8-bit RGBA pixels with libspng, and splits an icon container into
 * its square PNG pictures sorted by width. decode_image does the actual decoding, and
 * decode_icon_sizes calls it once for each directory entry. The load_ functions look the path up
 * in the asset store, decode its bytes, and then call release_asset_pages for that path whether or
 * not the decode succeeded.
 */
#include "pictures/images.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "pictures/assets.h"

namespace orvane {

namespace {
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kMaxSide = 16384;  // larger images are refused rather than allocated
}  // namespace

std::optional<RgbaImage> decode_image(std::span<const std::uint8_t> bytes) {
  // The format is taken from the content: PNG is the only one we read.
  if (bytes.size() < sizeof kPngSignature || std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0)
    return std::nullopt;
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) return std::nullopt;
  // With these limits set, any later call on a larger image fails, so its pixel buffer is never
  // allocated.
  spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide);
  if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return std::nullopt;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  size_t size = 0;
  // The size is for RGBA8 output, which is 4 * width * height bytes: a 256 x 256 picture needs
  // 262144.
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return std::nullopt;
  RgbaImage image;
  image.width = ihdr.width;
  image.height = ihdr.height;
  image.pixels.resize(size);
  // SPNG_DECODE_TRNS applies a tRNS chunk, so colour-keyed pixels get their transparency in the
  // alpha byte.
  if (spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
    return std::nullopt;
  return image;
}

std::optional<RgbaImage> load_rgba(std::string_view path) {
  const AssetEntry* entry = Assets::get(path);
  if (!entry) return std::nullopt;
  auto image = decode_image(entry->data);
  release_asset_pages(path);
  return image;
}

std::vector<RgbaImage> decode_icon_sizes(std::span<const std::uint8_t> file) {
  // Little-endian throughout: a 6-byte header (0, type 1 for icons, the
  // count), then 16 bytes a picture, whose last 8 are its size and offset.
  const auto word = [&file](std::size_t at) {
    return static_cast<std::uint32_t>(file[at]) | static_cast<std::uint32_t>(file[at + 1]) << 8;
  };
  // For example, bytes 10 27 00 00 give 0x2710, which is 10000.
  const auto dword = [&word](std::size_t at) { return word(at) | word(at + 2) << 16; };
  std::vector<RgbaImage> sizes;
  if (file.size() < 6 || word(0) != 0 || word(2) != 1) return sizes;
  const std::size_t count = word(4);
  // The whole directory must lie inside the file: a count of 3 needs at least 54 bytes.
  if (file.size() < 6 + 16 * count) return sizes;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::size_t size = dword(entry + 8);
    const std::size_t offset = dword(entry + 12);
    // Comparing size against what follows the offset, instead of adding the two, cannot overflow.
    if (offset > file.size() || size > file.size() - offset) continue;
    auto picture = decode_image(file.subspan(offset, size));
    // Entries that are not PNG fail decode_image's signature check and are dropped here, along
    // with non-square ones.
    if (picture && picture->width == picture->height) sizes.push_back(std::move(*picture));
  }
  std::ranges::sort(sizes, {}, &RgbaImage::width);
  return sizes;
}

std::vector<RgbaImage> load_icon_sizes(std::string_view path) {
  const AssetEntry* entry = Assets::get(path);
  if (!entry) return {};
  auto sizes = decode_icon_sizes(entry->data);
  release_asset_pages(path);
  return sizes;
}

}  // namespace orvane
