/*
 * Table-driven tests of decode_version_response, which turns an update endpoint's body into an
 * UpdateInfo holding a version text and a download URL, or refuses it with nullopt. Each
 * DecodeCase pairs a named body with its expected result, and PrintTo and the name generator make
 * gtest label each case by that name. The two builders make deeply nested JSON to probe the depth
 * limit: 128 levels pass and 129 are refused, even inside an ignored member. The cases accept only
 * a strict JSON object holding both string members once, or an array of exactly two strings, and
 * refuse trailing bytes, NULs, raw control characters and invalid UTF-8.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "update_check/endpoint_client.h"

namespace orvane {
namespace {

using namespace std::string_literals;

// One body to decode: name labels the generated test, and an empty expected means the body must be
// refused.
struct DecodeCase {
  std::string name;
  std::string body;
  std::optional<UpdateInfo> expected;
};

// gtest finds this PrintTo by argument-dependent lookup and prints just the case name on failure;
// without it, the struct would be shown as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// kMembers has no braces, so cases can wrap it, put members before it or append a duplicate after
// it; every accepted body built from it must decode to kInfo.
const UpdateInfo kInfo{"1.2.3", "https://example.com/get"};
const std::string kMembers = R"("version":"1.2.3","download_url":"https://example.com/get")";

// `levels` nested arrays, so an object holding it as a member reaches
// levels + 1 in all.
std::string nested_arrays(int levels) {
  // For example, levels 3 gives "[[[]]]". As the value of a member of the outer object, 127 levels
  // reach 128 in all and 128 levels reach 129.
  return std::string(static_cast<std::size_t>(levels), '[') + std::string(static_cast<std::size_t>(levels), ']');
}

// For example, levels 2 gives {"a":{"a":0}}. Like nested_arrays, each level adds one to the depth.
std::string nested_objects(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += R"({"a":)";
  text += "0";
  for (int i = 0; i < levels; ++i) text += "}";
  return text;
}

class DecodeVersionResponseTest : public testing::TestWithParam<DecodeCase> {};

// The optional comparison needs both sides empty, or both filled with equal UpdateInfo values.
TEST_P(DecodeVersionResponseTest, DecodesOrRefuses) {
  const auto& c = GetParam();
  EXPECT_EQ(decode_version_response(c.body), c.expected);
}

// The lambda names each test after c.name, so the names must be unique and made only of letters,
// digits and underscores, which gtest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DecodeVersionResponseTest,
    testing::Values(
        DecodeCase{"object", "{" + kMembers + "}", kInfo},
        DecodeCase{"members_in_other_order", R"({"download_url":"https://example.com/get","version":"1.2.3"})", kInfo},
        DecodeCase{"texts_kept_as_sent", R"({"version":" 1.2.3 ","download_url":" u "})", UpdateInfo{" 1.2.3 ", " u "}},
        DecodeCase{"unreadable_version_is_still_an_answer", R"({"version":"banana","download_url":""})",
                   UpdateInfo{"banana", ""}},
        DecodeCase{"escapes_decoded",
                   R"({"version":"1.2.\u0033","download_url":"https:\/\/e.com\/\u00e9\ud83d\ude00\"\\\n"})",
                   UpdateInfo{"1.2.3", "https://e.com/\xC3\xA9\xF0\x9F\x98\x80\"\\\n"}},
        DecodeCase{"escaped_member_name_is_the_same_name",
                   R"({"\u0076ersion":"1.2.3","download_url":"https://example.com/get"})", kInfo},
        DecodeCase{"extra_members_of_every_type",
                   R"({"a":null,"b":true,"c":false,"d":-1,"e":18446744073709551615,"f":1.5e300,)"
                   R"("g":"s","h":{"version":1,"x":[{}]},"i":[1,"two",[null]],"j":{},"k":[],)" +
                       kMembers + "}",
                   kInfo},
        DecodeCase{"names_are_case_sensitive", R"({"Version":1,"DOWNLOAD_URL":null,)" + kMembers + "}", kInfo},
        DecodeCase{"duplicate_inside_ignored_member_is_ignored", R"({"x":{"k":1,"k":2},)" + kMembers + "}", kInfo},
        DecodeCase{"array", R"(["1.2.3","https://example.com/get"])", kInfo},
        DecodeCase{"white_space_around", " \t\r\n{" + kMembers + "} \t\r\n", kInfo},
        DecodeCase{"nesting_128_inside_ignored_member", R"({"deep":)" + nested_arrays(127) + "," + kMembers + "}",
                   kInfo},
        DecodeCase{"nesting_128_objects_inside_ignored_member",
                   R"({"deep":)" + nested_objects(127) + "," + kMembers + "}", kInfo},

        DecodeCase{"nesting_129_inside_ignored_member", R"({"deep":)" + nested_arrays(128) + "," + kMembers + "}",
                   std::nullopt},
        DecodeCase{"nesting_129_objects_inside_ignored_member",
                   R"({"deep":)" + nested_objects(128) + "," + kMembers + "}", std::nullopt},
        DecodeCase{"very_deep_nesting", R"({"deep":)" + nested_arrays(100000) + "}", std::nullopt},
        DecodeCase{"number_as_version", R"({"version":1,"download_url":"u"})", std::nullopt},
        DecodeCase{"null_as_url", R"({"version":"1.2.3","download_url":null})", std::nullopt},
        DecodeCase{"object_as_version", R"({"version":{},"download_url":"u"})", std::nullopt},
        DecodeCase{"array_as_url", R"({"version":"1.2.3","download_url":["u"]})", std::nullopt},
        DecodeCase{"missing_download_url", R"({"version":"1.2.3"})", std::nullopt},
        DecodeCase{"missing_version", R"({"download_url":"u"})", std::nullopt},
        DecodeCase{"empty_object", "{}", std::nullopt},
        DecodeCase{"duplicated_version", "{" + kMembers + R"(,"version":"1.2.3"})", std::nullopt},
        DecodeCase{"duplicated_ignored_member", R"({"x":1,"x":1,)" + kMembers + "}", std::nullopt},
        DecodeCase{"duplicate_spelled_with_escape", "{" + kMembers + R"(,"versio\u006e":"9.9.9"})", std::nullopt},
        DecodeCase{"array_of_one", R"(["1.2.3"])", std::nullopt},
        DecodeCase{"array_of_three", R"(["1.2.3","u","x"])", std::nullopt},
        DecodeCase{"array_with_number", R"([1,"u"])", std::nullopt},
        DecodeCase{"array_with_nested_array", R"([["1.2.3"],"u"])", std::nullopt},
        DecodeCase{"empty_array", "[]", std::nullopt},
        DecodeCase{"trailing_garbage", "{" + kMembers + "}x", std::nullopt},
        DecodeCase{"second_value", "{" + kMembers + "}{}", std::nullopt},
        DecodeCase{"trailing_comma", "{" + kMembers + ",}", std::nullopt},
        DecodeCase{"nul_after_value", "{" + kMembers + "}\0"s, std::nullopt},
        DecodeCase{"nul_after_value_then_garbage", "{" + kMembers + "}\0garbage"s, std::nullopt},
        DecodeCase{"nul_inside_string", "{\"version\":\"1.2.3\0\","s + kMembers.substr(18) + "}", std::nullopt},
        DecodeCase{"escaped_nul_in_url", R"({"version":"1.2.3","download_url":"a\u0000b"})", std::nullopt},
        DecodeCase{"raw_control_character_in_string", "{\"version\":\"1.2.3\n\",\"download_url\":\"u\"}", std::nullopt},
        DecodeCase{"invalid_utf8_in_string", "{\"version\":\"\xFF\",\"download_url\":\"u\"}", std::nullopt},
        DecodeCase{"byte_order_mark", "\xEF\xBB\xBF{" + kMembers + "}", std::nullopt},
        DecodeCase{"non_json_white_space", "\v{" + kMembers + "}", std::nullopt},
        DecodeCase{"comment", "{" + kMembers + "}/* c */", std::nullopt}, DecodeCase{"empty_body", "", std::nullopt},
        DecodeCase{"only_white_space", " \n", std::nullopt}, DecodeCase{"string", R"("1.2.3")", std::nullopt},
        DecodeCase{"number", "1", std::nullopt}, DecodeCase{"null", "null", std::nullopt},
        DecodeCase{"truncated", "{" + kMembers, std::nullopt},
        DecodeCase{"html", "<html>Not Found</html>", std::nullopt}),
    [](const testing::TestParamInfo<DecodeCase>& test) { return test.param.name; });

}  // namespace
}  // namespace orvane
