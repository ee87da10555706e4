// parse_version and is_newer on arbitrary bytes: no crash, no undefined
// behaviour, and the answers agree with each other.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "update_check/version.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

std::string write(const orvane::Version& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto whole = orvane::parse_version(text);
  if (whole) {
    // Whatever was read can be written back and read to the same numbers.
    const auto again = orvane::parse_version(write(*whole));
    require(again.has_value() && *again == *whole);
  }
  require(!orvane::is_newer(text, text));

  // Two versions from one input: "newer" is a strict order over what reads.
  const std::string_view a = text.substr(0, size / 2);
  const std::string_view b = text.substr(size / 2);
  const auto va = orvane::parse_version(a);
  const auto vb = orvane::parse_version(b);
  const bool a_newer = orvane::is_newer(a, b);
  require(a_newer == (va && vb && *va > *vb));
  require(!(a_newer && orvane::is_newer(b, a)));
  return 0;
}
