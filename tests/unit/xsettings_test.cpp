// Xft/DPI out of the XSETTINGS property a desktop's settings daemon writes.
#include "platform/xsettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
namespace {

// Builds a settings property as a daemon writes it, in either byte order.
class Settings {
 public:
  // big_endian sets the byte order of every number written and of the first byte that bytes()
  // emits.
  explicit Settings(bool big_endian) : big_(big_endian) {}
  // The cast keeps two's-complement bits, so -1 is written as 0xFFFFFFFF in the chosen order.
  Settings& integer(const std::string& name, std::int32_t value) {
    head(0, name);
    number(static_cast<std::uint32_t>(value), 4);
    return *this;
  }
  // A string record is type 1, its length in 4 bytes, then the text padded to a multiple of 4.
  Settings& string(const std::string& name, const std::string& value) {
    head(1, name);
    number(static_cast<std::uint32_t>(value.size()), 4);
    text(value);
    return *this;
  }
  // A colour record is type 2 followed by four 16-bit values; it only gives the reader a record of
  // another type to skip.
  Settings& colour(const std::string& name) {
    head(2, name);
    for (int i = 0; i < 4; ++i) number(0xFFFF, 2);
    return *this;
  }
  // The header is the order byte (1 for big, 0 for little), three zero bytes, serial and record
  // count, which makes 12 bytes. The first record's type byte is therefore at index 12, which the
  // unknown-type case relies on. A scratch Settings writes the header numbers in the same byte
  // order.
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(big_ ? 1 : 0), 0, 0, 0};
    Settings header(big_);
    header.number(7, 4);  // serial
    header.number(count_, 4);
    out.insert(out.end(), header.body_.begin(), header.body_.end());
    out.insert(out.end(), body_.begin(), body_.end());
    return out;
  }

 private:
  // Each record starts with type, a zero byte and a 2-byte name length. The name follows, padded,
  // then a 4-byte serial. count_ is raised here, so the header counts every record written.
  void head(std::uint8_t type, const std::string& name) {
    ++count_;
    body_.push_back(type);
    body_.push_back(0);
    number(static_cast<std::uint32_t>(name.size()), 2);
    text(name);
    number(3, 4);  // last change serial
  }
  // Padding is measured on the whole body, which is 4-aligned whenever text is called, so a 7-byte
  // name gets one zero byte.
  void text(const std::string& t) {
    body_.insert(body_.end(), t.begin(), t.end());
    while (body_.size() % 4) body_.push_back(0);
  }
  // Writes the low size bytes of v; for example, 0x0102 with size 2 gives 01 02 big-endian and 02
  // 01 little-endian.
  void number(std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (big_ ? size - 1 - i : i);
      body_.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  bool big_;
  std::uint32_t count_ = 0;
  std::vector<std::uint8_t> body_;
};

TEST(XSettings, XftDpiIsFoundAmongOtherSettingsInEitherByteOrder) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MSB first" : "LSB first");
    const auto full = Settings(big)
                          .string("Net/ThemeName", "Adwaita")
                          .colour("Gtk/Colour")
                          .integer("Gdk/WindowScalingFactor", 2)
                          .integer("Xft/DPI", 192 * 1024)
                          .bytes();
    // Xft/DPI holds DPI times 1024, so 192*1024 reads as 192.0 and 144*1024+512 as 144.5.
    EXPECT_EQ(xsettings_dpi(full), 192.0);
    EXPECT_EQ(xsettings_dpi(Settings(big).integer("Xft/DPI", 120 * 1024).bytes()), 120.0);
    EXPECT_EQ(xsettings_dpi(Settings(big).integer("Xft/DPI", 144 * 1024 + 512).bytes()), 144.5);

    struct Case {
      const char* what;
      std::vector<std::uint8_t> bytes;
    };
    // Every case must give nullopt: a missing value, a value of the wrong type, values -1 and 0,
    // an empty property, and cuts of full every 3 bytes, each stopping before its last byte.
    std::vector<Case> nothing = {
        {"no Xft/DPI", Settings(big).string("Net/ThemeName", "Adwaita").integer("Xft/Antialias", 1).bytes()},
        {"Xft/DPI as a string", Settings(big).string("Xft/DPI", "196608").bytes()},
        {"-1 (the daemon's \"default\")", Settings(big).integer("Xft/DPI", -1).bytes()},
        {"zero", Settings(big).integer("Xft/DPI", 0).bytes()},
        {"empty", {}},
    };
    // Cut anywhere before the value's last byte.
    for (std::size_t cut = 0; cut + 1 < full.size(); cut += 3)
      nothing.push_back({"cut short", std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<long>(cut))});
    auto unknown_type = Settings(big).integer("Xft/DPI", 96 * 1024).bytes();
    // Type 7 is none of integer, string or colour, so the reader cannot know the record's size.
    unknown_type[12] = 7;
    nothing.push_back({"a type with no known size", unknown_type});
    auto unknown_order = full;
    // Only 0 and 1 name a byte order; 2 must be refused even though the rest of the property is
    // intact.
    unknown_order[0] = 2;
    nothing.push_back({"no byte order", unknown_order});
    for (const Case& c : nothing) EXPECT_EQ(xsettings_dpi(c.bytes), std::nullopt) << c.what << ", " << c.bytes.size();
  }
}

}  // namespace
}  // namespace orvane
