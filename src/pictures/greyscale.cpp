#include "pictures/greyscale.h"

#include <algorithm>
#include <array>

namespace orvane {

namespace {

// The luma weights of the grey badge, in single precision.
constexpr float kRedWeight = 0.299f;
constexpr float kGreenWeight = 0.587f;
constexpr float kBlueWeight = 0.114f;

// The weighted channel values for every possible byte, worked out once.
// Each product is rounded to single precision when it is stored in the table,
// and the sums below only add loaded values: there is no multiply left for
// the compiler to fuse with an addition (a fused multiply-add rounds once,
// not twice, and changes some results, e.g. (37, 37, 37) would give 37). That
// holds whatever the target flags, on x86-64 with FMA as on aarch64, where
// GCC fuses by default. Keeping the products and the sums in separate
// statements would not be enough: contraction crosses statements.
using WeightTable = std::array<std::array<float, 256>, 3>;
const WeightTable& weighted() {
  static const WeightTable table = [] {
    WeightTable t{};
    for (int v = 0; v < 256; ++v) {
      t[0][v] = static_cast<float>(v) * kRedWeight;
      t[1][v] = static_cast<float>(v) * kGreenWeight;
      t[2][v] = static_cast<float>(v) * kBlueWeight;
    }
    return t;
  }();
  return table;
}

std::uint8_t grey_of(const WeightTable& w, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const float y = (w[0][r] + w[1][g]) + w[2][b];
  return static_cast<std::uint8_t>(std::clamp(y, 0.0f, 255.0f));
}

}  // namespace

std::uint8_t grey_value(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return grey_of(weighted(), r, g, b); }

void make_greyscale(RgbaImage& image) {
  const WeightTable& w = weighted();
  std::uint8_t* p = image.pixels.data();
  for (std::uint8_t* end = p + image.pixels.size() / 4 * 4; p != end; p += 4)
    p[0] = p[1] = p[2] = grey_of(w, p[0], p[1], p[2]);
}

}  // namespace orvane
