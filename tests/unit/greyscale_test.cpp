// The grey badge's rule, colour by colour and over a whole picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pictures/greyscale.h"

namespace orvane {
namespace {

struct GreyCase {
  std::uint8_t r, g, b, expected;
};

TEST(Images, GreyscaleTruncatesTheSinglePrecisionSum) {
  const GreyCase cases[] = {{255, 255, 255, 255}, {0, 0, 0, 0},         {255, 0, 0, 76},
                            {0, 255, 0, 149},     {0, 0, 255, 29},      {100, 150, 200, 140},
                            {37, 37, 37, 36},     {253, 253, 253, 252}, {128, 128, 128, 128}};
  for (const auto& c : cases) {
    EXPECT_EQ(grey_value(c.r, c.g, c.b), c.expected) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    RgbaImage image{{c.r, c.g, c.b, 77}, 1, 1};
    make_greyscale(image);
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{c.expected, c.expected, c.expected, 77}));  // alpha kept
  }
}

TEST(Images, GreyscaleOfAPictureMatchesTheSingleColourRuleForEveryColour) {
  // Every RGB colour once, each with its own alpha: the whole-picture path
  // must give exactly what the rule gives colour by colour.
  RgbaImage image{std::vector<std::uint8_t>(std::size_t{4} << 24), 4096, 4096};
  for (std::uint32_t c = 0; c < (1u << 24); ++c) {
    image.pixels[4 * c] = static_cast<std::uint8_t>(c >> 16);
    image.pixels[4 * c + 1] = static_cast<std::uint8_t>(c >> 8);
    image.pixels[4 * c + 2] = static_cast<std::uint8_t>(c);
    image.pixels[4 * c + 3] = static_cast<std::uint8_t>(c * 7);
  }
  make_greyscale(image);
  std::uint32_t wrong = 0;
  for (std::uint32_t c = 0; c < (1u << 24); ++c) {
    const std::uint8_t y =
        grey_value(static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c));
    const std::uint8_t* p = &image.pixels[4 * c];
    if (p[0] != y || p[1] != y || p[2] != y || p[3] != static_cast<std::uint8_t>(c * 7)) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
}  // namespace orvane
