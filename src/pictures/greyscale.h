#pragma once
// The grey form of a badge.
#include <cstdint>

#include "pictures/images.h"

namespace orvane {

// y = (R*0.299 + G*0.587) + B*0.114, each product and each sum rounded to
// single precision, clamped to 0..255 and truncated; alpha is kept.
void make_greyscale(RgbaImage& image);
std::uint8_t grey_value(std::uint8_t r, std::uint8_t g, std::uint8_t b);

}  // namespace orvane
