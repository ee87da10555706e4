#include "pictures/images.h"

#include <spng.h>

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
  spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide);
  if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return std::nullopt;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  size_t size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return std::nullopt;
  RgbaImage image;
  image.width = ihdr.width;
  image.height = ihdr.height;
  image.pixels.resize(size);
  if (spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
    return std::nullopt;
  return image;
}

std::optional<RgbaImage> load_rgba(std::string_view path) {
  const AssetEntry* entry = Assets::get(path);
  if (!entry) return std::nullopt;
  return decode_image(entry->data);
}

}  // namespace orvane
