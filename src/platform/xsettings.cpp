/*
 * Finds Xft/DPI in the raw bytes of an XSETTINGS property. A bounds-checked Reader walks the bytes
 * front to back in the byte order the property's first byte names. xsettings_dpi reads the header,
 * then steps over each setting by its type's size until it reaches an integer named Xft/DPI.
 */
#include "platform/xsettings.h"

#include <string_view>

namespace orvane {

namespace {

// Reads the property front to back in the byte order it names.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, bool big_endian) : bytes_(bytes), big_endian_(big_endian) {}

  bool skip(std::size_t n) {
    // Written as a subtraction so that a huge n cannot overflow; at_ never passes the size, so
    // this cannot wrap.
    if (bytes_.size() - at_ < n) return false;
    at_ += n;
    return true;
  }
  std::optional<std::uint32_t> number(std::size_t size) {
    if (bytes_.size() - at_ < size) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // Big-endian bytes 01 02 read as 0x0102; little-endian reads the last byte first and gives
      // 0x0201.
      const std::uint32_t byte = bytes_[at_ + (big_endian_ ? i : size - 1 - i)];
      value = value << 8 | byte;
    }
    at_ += size;
    return value;
  }
  std::optional<std::string_view> text(std::size_t length) {
    if (bytes_.size() - at_ < length) return std::nullopt;
    const std::string_view t(reinterpret_cast<const char*>(bytes_.data() + at_), length);
    at_ += length;
    return t;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool big_endian_;
  std::size_t at_ = 0;
};

// Rounds up to a multiple of four: 5 gives 8, 8 stays 8.
constexpr std::size_t padded(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

enum Type : std::uint8_t { kInteger = 0, kString = 1, kColour = 2 };

}  // namespace

std::optional<double> xsettings_dpi(std::span<const std::uint8_t> settings) {
  if (settings.empty() || settings[0] > 1) return std::nullopt;
  // A first byte of 1 means big-endian, 0 little-endian; any other value was rejected above.
  Reader r(settings, settings[0] == 1);
  // skip(4) passes the byte-order byte and its three padding bytes; the serial is read and
  // ignored.
  if (!r.skip(4) || !r.number(4)) return std::nullopt;  // byte order, padding, serial
  const auto count = r.number(4);
  if (!count) return std::nullopt;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto type = r.number(1);
    if (!type || !r.skip(1)) return std::nullopt;
    const auto name_length = r.number(2);
    if (!name_length) return std::nullopt;
    const auto name = r.text(*name_length);
    // After the name come its padding to four bytes and the setting's own serial.
    if (!name || !r.skip(padded(*name_length) - *name_length) || !r.number(4)) return std::nullopt;
    switch (*type) {
      case kInteger: {
        const auto value = r.number(4);
        if (!value) return std::nullopt;
        if (*name == "Xft/DPI") {
          // Read as signed so a value with the top bit set counts as non-positive; 98304 gives
          // 98304 / 1024 = 96 dpi.
          const auto dpi = static_cast<std::int32_t>(*value);
          if (dpi <= 0) return std::nullopt;
          return dpi / 1024.0;
        }
        break;
      }
      case kString: {
        const auto length = r.number(4);
        // A string's bytes are padded to four as well.
        if (!length || !r.skip(padded(*length))) return std::nullopt;
        break;
      }
      case kColour:
        // A colour's value takes eight bytes.
        if (!r.skip(8)) return std::nullopt;
        break;
      default: return std::nullopt;  // the sizes of what follows are unknown
    }
  }
  // Every setting was read and none was an integer Xft/DPI.
  return std::nullopt;
}

}  // namespace orvane
