// decode_version_response on arbitrary bytes: no crash, no undefined
// behaviour, and nothing accepted that a full JSON parser would read
// differently.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "update_check/endpoint_client.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using json = nlohmann::json;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto info = orvane::decode_version_response(body);
  if (!info) return 0;

  // An accepted answer is valid JSON whose reading agrees with ours.
  const json document = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  require(!document.is_discarded());
  if (document.is_array()) {
    require(document.size() == 2);
    require(document[0] == info->version && document[1] == info->download_url);
  } else {
    require(document.is_object());
    require(document.at("version") == info->version);
    require(document.at("download_url") == info->download_url);
  }

  // Written out again, with the library's escaping, it reads the same.
  const json rewritten = {{"version", info->version}, {"download_url", info->download_url}};
  require(orvane::decode_version_response(rewritten.dump()) == info);
  return 0;
}
