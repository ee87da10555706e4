#pragma once
// One request to the studio's version service: asks for the newest launcher
// for this platform and compares it with the running build.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "update_check/update_types.h"

namespace orvane {

// "linux-deb" when something exists at `dpkg` (symlinks followed, so a
// dangling link counts as absent), else "linux-rpm" when something exists at
// `rpm`, else "linux-deb".
std::string platform_key(const std::filesystem::path& dpkg = "/usr/bin/dpkg",
                         const std::filesystem::path& rpm = "/usr/bin/rpm");

struct CheckConfig {
  std::string base_url;  // https://host[:port][/prefix], no trailing slash; empty: no service
  std::string token;     // presented as "Authorization: Bearer <token>"
  std::string ca_file;   // empty: the system trust store
  // From the start until the final response's head has arrived.
  std::chrono::milliseconds head_timeout{30000};
  // From the end of that head until the whole body has arrived.
  std::chrono::milliseconds body_timeout{30000};
  std::size_t max_body = std::size_t{1} << 20;
  std::string platform;
};

struct CheckOutcome {
  enum class Kind { Newer, NotNewer, Failure };
  Kind kind = Kind::Failure;
  // The service's answer exactly as it was sent, whenever it could be read.
  std::optional<UpdateInfo> info;
  // Why a failure happened; never contains the token.
  std::string error;
};

// Reads the service's answer: either an object with string members "version"
// and "download_url" (other members ignored, no key twice at the top level)
// or an array of exactly those two strings. Strict JSON, nesting at most 128
// deep, no NUL byte; nothing when the body is anything else.
std::optional<UpdateInfo> decode_version_response(std::string_view body);

// Performs the check. Nothing when the HTTP client could not be created;
// otherwise the outcome. An empty base_url makes no request (NotNewer).
std::optional<CheckOutcome> check_once(const CheckConfig& config);

}  // namespace orvane
