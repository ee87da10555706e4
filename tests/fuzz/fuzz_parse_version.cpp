// parse_version and is_newer on arbitrary bytes: no crash, no undefined
// behaviour, and every answer equal to that of a second, independent reading
// (code point decoding and std::from_chars instead of byte patterns and a
// hand-written digit loop).
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update_check/version.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Strict UTF-8 decoding; -1 for each byte that does not start a valid
// sequence, so an overlong or broken encoding of a space is not a space.
std::vector<long> code_points(std::string_view text) {
  std::vector<long> out;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    long value = 0;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2, value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, value = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, value = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const unsigned char c = byte(i + k);
      const unsigned char lo = k == 1 ? low : 0x80;
      const unsigned char hi = k == 1 ? high : 0xBF;
      valid = c >= lo && c <= hi;
      value = (value << 6) | (c & 0x3F);
    }
    if (!valid) {
      out.push_back(-1);
      ++i;
      continue;
    }
    out.push_back(value);
    i += length;
  }
  return out;
}

bool white_space(long c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::optional<std::uint32_t> reference_part(std::string_view part) {
  if (!part.empty() && part[0] == '+') part.remove_prefix(1);
  if (part.empty() || part[0] == '+' || part[0] == '-') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (error != std::errc{} || end != part.data() + part.size()) return std::nullopt;
  return value;
}

std::optional<orvane::Version> reference_parse(std::string_view text) {
  const auto points = code_points(text);
  std::size_t first = 0;
  std::size_t last = points.size();
  while (first < last && white_space(points[first])) ++first;
  while (last > first && white_space(points[last - 1])) --last;
  std::string core;
  for (std::size_t i = first; i < last; ++i) {
    if (points[i] < 0 || points[i] >= 0x80) return std::nullopt;
    core += static_cast<char>(points[i]);
  }
  std::vector<std::uint32_t> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = core.find('.', start);
    const auto value = reference_part(std::string_view(core).substr(start, dot - start));
    if (!value) return std::nullopt;
    parts.push_back(*value);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3) return std::nullopt;
  return orvane::Version{parts[0], parts[1], parts[2]};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  require(orvane::parse_version(text) == reference_parse(text));
  require(!orvane::is_newer(text, text));

  // Two versions from one input: "newer" is the strict order of what reads.
  const std::string_view a = text.substr(0, size / 2);
  const std::string_view b = text.substr(size / 2);
  const auto va = reference_parse(a);
  const auto vb = reference_parse(b);
  const bool a_newer = orvane::is_newer(a, b);
  require(a_newer == (va && vb && *va > *vb));
  require(!(a_newer && orvane::is_newer(b, a)));
  return 0;
}
