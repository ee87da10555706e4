/*
 * Reads MAJOR.MINOR.PATCH text into a Version by splitting at dots, and decides whether the
 * service's version is newer by parsing both texts and comparing the results numerically.
 */
#include "update_check/version.h"

#include <array>
#include <limits>

#include "base/text.h"

namespace orvane {

std::optional<Version> parse_version(std::string_view text) {
  // Whatever invalid bytes remain after trimming are rejected as non-digits.
  text = trim_white_space(text);
  std::array<std::uint32_t, 3> parts{};
  std::size_t count = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    if (count == parts.size()) return std::nullopt;  // a fourth part
    const auto value = parse_plus_digits(text.substr(0, dot), std::numeric_limits<std::uint32_t>::max());
    if (!value) return std::nullopt;
    parts[count++] = static_cast<std::uint32_t>(*value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  // Fewer parts, as in "1.2", are refused too.
  if (count != parts.size()) return std::nullopt;
  return Version{parts[0], parts[1], parts[2]};
}

bool is_newer(std::string_view service_version, std::string_view current) {
  const auto offered = parse_version(service_version);
  const auto running = parse_version(current);
  // An unreadable text on either side means not newer.
  return offered && running && *offered > *running;
}

}  // namespace orvane
