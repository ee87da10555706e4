#include "base/text.h"

#include <array>

namespace orvane {

namespace {

// UTF-8 encodings of every character with the Unicode White_Space property.
// A complete encoding can only match at a character boundary of valid UTF-8.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\x09",         "\x0A",         "\x0B",         "\x0C",         "\x0D",         "\x20",
    "\xC2\x85",      // U+0085 NEXT LINE
    "\xC2\xA0",      // U+00A0 NO-BREAK SPACE
    "\xE1\x9A\x80",  // U+1680 OGHAM SPACE MARK
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",  // U+2000..U+200A
    "\xE2\x80\xA8",                                                                  // U+2028 LINE SEPARATOR
    "\xE2\x80\xA9",                                                                  // U+2029 PARAGRAPH SEPARATOR
    "\xE2\x80\xAF",                                                                  // U+202F NARROW NO-BREAK SPACE
    "\xE2\x81\x9F",                                                                  // U+205F MEDIUM MATHEMATICAL SPACE
    "\xE3\x80\x80",                                                                  // U+3000 IDEOGRAPHIC SPACE
};

}  // namespace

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

bool starts_with_ignoring_case(std::string_view text, std::string_view lowercase_prefix) {
  if (text.size() < lowercase_prefix.size()) return false;
  for (std::size_t i = 0; i < lowercase_prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowercase_prefix[i]) return false;
  }
  return true;
}

std::optional<std::uint64_t> parse_plus_digits(std::string_view text, std::uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before every digit so the value can never wrap, however many
    // leading zeros or digits there are.
    if (digit > max || value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace orvane
