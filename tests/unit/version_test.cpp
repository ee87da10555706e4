/*
 * Tests parse_version, which reads "major.minor.patch" text into a Version of three numbers, and
 * is_newer, which compares two such texts. The ParseCase rows fix the accepted shape. Each part is
 * one optional '+' followed by ASCII digits. Leading zeros are allowed, and each part may be at
 * most 4294967295. Unicode White_Space is trimmed only at the two ends. The NewerCase rows show
 * the comparison is numeric, part by part, and is false whenever either side fails to parse. The
 * last test checks that the build's own CURRENT_VERSION parses, since otherwise every is_newer
 * call against it would be false.
 */
#include "update_check/version.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace orvane {
namespace {

// An empty expected means parse_version must refuse the text.
struct ParseCase {
  std::string_view text;
  std::optional<Version> expected;
};

// The quotes make trimmed white space and empty texts visible in gtest's output.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseVersionTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseVersionTest, ReadsOrRefuses) {
  const auto& c = GetParam();
  const auto got = parse_version(c.text);
  // This assert ends the test when presence differs, so c.expected is dereferenced only when both
  // optionals hold a value.
  ASSERT_EQ(got.has_value(), c.expected.has_value());
  if (got) {
    EXPECT_EQ(got->major, c.expected->major);
    EXPECT_EQ(got->minor, c.expected->minor);
    EXPECT_EQ(got->patch, c.expected->patch);
  }
}

using namespace std::string_view_literals;

// 4294967295 is the largest 32-bit unsigned value and 4294967296 is refused, which fixes each
// part's range. "1.2.3\0"sv keeps the NUL in the view; a plain literal would stop before it and
// read as the valid "1.2.3".
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseVersionTest,
    testing::Values(
        ParseCase{"1.2.3", Version{1, 2, 3}}, ParseCase{"0.0.0", Version{0, 0, 0}},
        ParseCase{"01.002.3", Version{1, 2, 3}}, ParseCase{"000000000000000000000007.0.0", Version{7, 0, 0}},
        ParseCase{"+1.+2.+3", Version{1, 2, 3}},
        ParseCase{"4294967295.4294967295.4294967295", Version{4294967295u, 4294967295u, 4294967295u}},
        ParseCase{"4294967296.0.0", std::nullopt}, ParseCase{"0.0.99999999999999999999", std::nullopt},
        // ASCII white space at the ends goes, inside it stays.
        ParseCase{" 1.2.3\n", Version{1, 2, 3}}, ParseCase{"\t\v\f\r 1.2.3 \r\n", Version{1, 2, 3}},
        ParseCase{"1. 2.3", std::nullopt}, ParseCase{"1.2 .3", std::nullopt},
        // Non-ASCII white space: U+00A0, U+3000, U+2028, U+0085, U+1680,
        // U+200A, U+202F, U+205F.
        ParseCase{"\u00A01.2.3\u00A0", Version{1, 2, 3}}, ParseCase{"\u30001.2.3\u3000", Version{1, 2, 3}},
        ParseCase{"\u20281.2.3\u2029", Version{1, 2, 3}},
        ParseCase{"\u0085\u16801.2.3\u200A\u202F\u205F", Version{1, 2, 3}},
        ParseCase{" \u00A0 \u3000 1.2.3 \u2028 ", Version{1, 2, 3}}, ParseCase{"1.\u00A02.3", std::nullopt},
        ParseCase{"1.2\u3000.3", std::nullopt}, ParseCase{"1.2.\u20283", std::nullopt},
        // Characters that look like space but are not White_Space.
        ParseCase{"\u200B1.2.3", std::nullopt},  // ZERO WIDTH SPACE
        ParseCase{"\uFEFF1.2.3", std::nullopt},  // BYTE ORDER MARK
        // A lone lead byte of a white space encoding is not white space.
        ParseCase{"1.2.3\xC2", std::nullopt},
        ParseCase{"\xE3\x80"
                  "1.2.3",
                  std::nullopt},
        // Shape.
        ParseCase{"", std::nullopt}, ParseCase{"   ", std::nullopt}, ParseCase{"-1.2.3", std::nullopt},
        ParseCase{"1.2", std::nullopt}, ParseCase{"1.2.3.4", std::nullopt}, ParseCase{"1.2.3.", std::nullopt},
        ParseCase{".1.2", std::nullopt}, ParseCase{"1..2", std::nullopt}, ParseCase{"..", std::nullopt},
        ParseCase{"1.2.3-beta", std::nullopt}, ParseCase{"1.2.3+build", std::nullopt}, ParseCase{"1.2.+", std::nullopt},
        ParseCase{"v1.2.3", std::nullopt}, ParseCase{"++1.2.3", std::nullopt}, ParseCase{"1+.2.3", std::nullopt},
        ParseCase{"1.2.3\0"sv, std::nullopt}, ParseCase{"\xD9\xA1.2.3", std::nullopt},  // ARABIC-INDIC DIGIT ONE
        ParseCase{"\xEF\xBC\x91.2.3", std::nullopt}));                                  // FULLWIDTH DIGIT ONE

// offered is the version being considered and current the one in use; newer is the expected result
// of is_newer(offered, current).
struct NewerCase {
  std::string_view offered;
  std::string_view current;
  bool newer;
};

void PrintTo(const NewerCase& c, std::ostream* os) { *os << '"' << c.offered << "\" vs \"" << c.current << '"'; }

class IsNewerTest : public testing::TestWithParam<NewerCase> {};

// is_newer parses both texts itself, so trimming and leading zeros apply here as in parse_version.
TEST_P(IsNewerTest, ComparesNumerically) {
  const auto& c = GetParam();
  EXPECT_EQ(is_newer(c.offered, c.current), c.newer);
}

// "0.0.2" is newer than CURRENT_VERSION, while "0.0.1" and "00.00.01" are not, so these rows hold
// only while CURRENT_VERSION reads as 0.0.1. "0.10.0" against "0.9.99" shows numeric order: as
// text, '1' sorts before '9', but 10 is greater than 9.
INSTANTIATE_TEST_SUITE_P(
    Pairs, IsNewerTest,
    testing::Values(NewerCase{"0.0.2", CURRENT_VERSION, true}, NewerCase{"0.1.0", CURRENT_VERSION, true},
                    NewerCase{"1.0.0", CURRENT_VERSION, true}, NewerCase{"0.0.1", CURRENT_VERSION, false},
                    NewerCase{"0.0.0", CURRENT_VERSION, false}, NewerCase{" 0.0.2\n", CURRENT_VERSION, true},
                    NewerCase{"00.00.01", CURRENT_VERSION, false},
                    // Numeric, not textual, order.
                    NewerCase{"0.0.10", "0.0.9", true}, NewerCase{"0.10.0", "0.9.99", true},
                    NewerCase{"0.9.99", "0.10.0", false}, NewerCase{"2.0.0", "1.99.99", true},
                    NewerCase{"1.2.3", "1.3.0", false},
                    NewerCase{"4294967295.0.0", "4294967294.4294967295.4294967295", true},
                    // Either side unreadable: never newer.
                    NewerCase{"9.9.9-beta", CURRENT_VERSION, false}, NewerCase{"", CURRENT_VERSION, false},
                    NewerCase{"9.9.9", "garbage", false}, NewerCase{"4294967296.0.0", CURRENT_VERSION, false}));

// Every CURRENT_VERSION row above depends on this.
TEST(CurrentVersion, IsReadable) { EXPECT_TRUE(parse_version(CURRENT_VERSION).has_value()); }

}  // namespace
}  // namespace orvane
