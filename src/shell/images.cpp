#include "shell/images.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "shell/assets.h"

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

namespace {
// The luma weights of the grey badge, in single precision.
constexpr float kRedWeight = 0.299f;
constexpr float kGreenWeight = 0.587f;
constexpr float kBlueWeight = 0.114f;
}  // namespace

std::uint8_t grey_value(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Single precision, in this order; volatile-free but kept as float steps so
  // the compiler cannot fuse them into one wider computation.
  const float s = static_cast<float>(r) * kRedWeight + static_cast<float>(g) * kGreenWeight;
  const float y = s + static_cast<float>(b) * kBlueWeight;
  return static_cast<std::uint8_t>(std::clamp(y, 0.0f, 255.0f));
}

void make_greyscale(RgbaImage& image) {
  // The weighted channel values for every possible byte, worked out once: the
  // same single-precision products grey_value forms, so every result is the
  // same, without three conversions and multiplications per pixel.
  static const auto weighted = [] {
    std::array<std::array<float, 256>, 3> table{};
    for (int v = 0; v < 256; ++v) {
      table[0][v] = static_cast<float>(v) * kRedWeight;
      table[1][v] = static_cast<float>(v) * kGreenWeight;
      table[2][v] = static_cast<float>(v) * kBlueWeight;
    }
    return table;
  }();
  std::uint8_t* p = image.pixels.data();
  for (std::uint8_t* end = p + image.pixels.size() / 4 * 4; p != end; p += 4) {
    const float s = weighted[0][p[0]] + weighted[1][p[1]];
    const float y = s + weighted[2][p[2]];
    p[0] = p[1] = p[2] = static_cast<std::uint8_t>(std::clamp(y, 0.0f, 255.0f));
  }
}

}  // namespace orvane
