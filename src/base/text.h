#pragma once
// Small text readers shared by the settings marker, the version numbers, the
// tray's item identifiers and the update check's addresses and headers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

// `text` without the characters of the Unicode White_Space property (as
// UTF-8) at either end. Bytes that are not valid UTF-8 are left alone.
std::string_view trim_white_space(std::string_view text);

// True when `text` begins with `lowercase_prefix`, ASCII letters of `text`
// compared without regard to case.
bool starts_with_ignoring_case(std::string_view text, std::string_view lowercase_prefix);

// An optional single "+" followed by one or more ASCII digits (leading zeros
// allowed) worth at most `max`; nothing for anything else.
std::optional<std::uint64_t> parse_plus_digits(std::string_view text, std::uint64_t max);

}  // namespace orvane
