#pragma once
// Version numbers of the form MAJOR.MINOR.PATCH, as the version service and
// this build write them.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

#include "current_version.h"

namespace orvane {

// The version of this build of the launcher (project(VERSION) in CMakeLists.txt).
inline constexpr std::string_view CURRENT_VERSION = ORVANE_CURRENT_VERSION;

struct Version {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  // Member order makes the defaulted comparison numeric: major, minor, patch.
  auto operator<=>(const Version&) const = default;
};

// Reads "MAJOR.MINOR.PATCH". Unicode white space at both ends is ignored;
// each of the exactly three parts is an optional single "+" followed by one
// or more ASCII digits (leading zeros allowed) worth at most 4294967295.
// Anything else gives nothing.
std::optional<Version> parse_version(std::string_view text);

// True only when both texts are readable versions and `service_version` is
// strictly greater than `current`.
bool is_newer(std::string_view service_version, std::string_view current);

}  // namespace orvane
