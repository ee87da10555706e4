// decode_version_response on arbitrary bytes: no crash, no undefined
// behaviour, and the same verdict as a second reading built on the library's
// full (DOM) parser with the same rules checked on the finished tree.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "update_check/endpoint_client.h"

namespace {

using json = nlohmann::json;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool holds_nul(const json& value) {
  return value.is_string() && value.get_ref<const std::string&>().find('\0') != std::string::npos;
}

// Refuses any body holding a NUL byte or starting with those three bytes before parsing. The rest
// applies the decoder's rules to the finished tree: no duplicate top-level key, at most 128
// levels, two string fields.
std::optional<orvane::UpdateInfo> reference_decode(std::string_view body) {
  if (body.find('\0') != std::string_view::npos) return std::nullopt;
  if (body.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  std::set<std::string> top_level_keys;
  bool duplicate = false;
  int deepest = 0;
  const json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json& parsed) {
    if (event == json::parse_event_t::key && depth == 1) {
      // Only keys of the top-level object (depth 1) are tracked, so a repeated key inside a nested
      // object is allowed.
      duplicate = duplicate || !top_level_keys.insert(parsed.get<std::string>()).second;
    }
    if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) {
      // An opening at depth d is nesting level d+1. For example, deep_member(127) in the
      // integration tests is one object plus 127 arrays, 128 levels, and passes; one more array
      // makes 129 and is refused.
      deepest = std::max(deepest, depth + 1);
    }
    return true;
  };
  // With exceptions off, malformed input, trailing bytes included, gives a discarded value instead
  // of throwing.
  const json document = json::parse(body.begin(), body.end(), watch, /*allow_exceptions=*/false);
  if (document.is_discarded() || duplicate || deepest > 128) return std::nullopt;

  json version;
  json url;
  // The array form needs exactly two elements; extra object members are ignored.
  if (document.is_array() && document.size() == 2) {
    version = document[0];
    url = document[1];
  } else if (document.is_object() && document.contains("version") && document.contains("download_url")) {
    version = document["version"];
    url = document["download_url"];
  } else {
    return std::nullopt;
  }
  if (!version.is_string() || !url.is_string() || holds_nul(version) || holds_nul(url)) {
    return std::nullopt;
  }
  return orvane::UpdateInfo{version.get<std::string>(), url.get<std::string>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto info = orvane::decode_version_response(body);
  require(info == reference_decode(body));
  if (!info) return 0;

  // Written out again, with the library's escaping, it reads the same.
  const json rewritten = {{"version", info->version}, {"download_url", info->download_url}};
  // Dumping and decoding again must give the same info, so strings that need escaping survive a
  // round trip.
  require(orvane::decode_version_response(rewritten.dump()) == info);
  return 0;
}
