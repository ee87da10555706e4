#include "update_check/version.h"

#include <array>
#include <limits>

namespace orvane {
namespace {

// UTF-8 encodings of every character with the Unicode White_Space property.
// A complete encoding can only match at a character boundary of valid UTF-8,
// and whatever invalid bytes remain after trimming are rejected as non-digits.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\x09", "\x0A", "\x0B", "\x0C", "\x0D", "\x20",
    "\xC2\x85",                                  // U+0085 NEXT LINE
    "\xC2\xA0",                                  // U+00A0 NO-BREAK SPACE
    "\xE1\x9A\x80",                              // U+1680 OGHAM SPACE MARK
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87",
    "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",  // U+2000..U+200A
    "\xE2\x80\xA8",                              // U+2028 LINE SEPARATOR
    "\xE2\x80\xA9",                              // U+2029 PARAGRAPH SEPARATOR
    "\xE2\x80\xAF",                              // U+202F NARROW NO-BREAK SPACE
    "\xE2\x81\x9F",                              // U+205F MEDIUM MATHEMATICAL SPACE
    "\xE3\x80\x80",                              // U+3000 IDEOGRAPHIC SPACE
};

std::string_view trim_white_space(std::string_view text) {
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (std::string_view ws : kWhiteSpace) {
      if (text.starts_with(ws)) {
        text.remove_prefix(ws.size());
        trimmed = true;
      }
      if (text.ends_with(ws)) {
        text.remove_suffix(ws.size());
        trimmed = true;
      }
    }
  }
  return text;
}

std::optional<std::uint32_t> parse_part(std::string_view part) {
  if (part.starts_with('+')) part.remove_prefix(1);
  if (part.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked on every digit so the accumulator can never wrap, however many
    // leading zeros or digits the part has.
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  text = trim_white_space(text);
  std::array<std::uint32_t, 3> parts{};
  std::size_t count = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    if (count == parts.size()) return std::nullopt;  // a fourth part
    const auto value = parse_part(text.substr(0, dot));
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (count != parts.size()) return std::nullopt;
  return Version{parts[0], parts[1], parts[2]};
}

bool is_newer(std::string_view service_version, std::string_view current) {
  const auto offered = parse_version(service_version);
  const auto running = parse_version(current);
  return offered && running && *offered > *running;
}

}  // namespace orvane
