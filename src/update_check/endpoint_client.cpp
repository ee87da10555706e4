#include "update_check/endpoint_client.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "base/text.h"
#include "update_check/http_library.h"
#include "update_check/version.h"

namespace orvane {
namespace {

using json = nlohmann::json;

constexpr std::size_t kMaxDepth = 128;

// Follows the SAX events of one document and keeps only what the version
// service's answer is made of. Any return of false stops the parse.
class VersionResponseReader final : public nlohmann::json_sax<json> {
 public:
  bool null() override { return other_value(); }
  bool boolean(bool) override { return other_value(); }
  bool number_integer(number_integer_t) override { return other_value(); }
  bool number_unsigned(number_unsigned_t) override { return other_value(); }
  bool number_float(number_float_t, const string_t&) override { return other_value(); }
  bool binary(binary_t&) override { return other_value(); }

  bool string(string_t& value) override {
    if (depth_ != 1) return depth_ > 1;  // a bare string is not an answer
    return top_level_value(&value);
  }

  bool start_object(std::size_t) override { return open(Container::Object); }
  bool start_array(std::size_t) override { return open(Container::Array); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (depth_ != 1) return true;  // keys inside ignored members are not looked at
    // The library keeps the last of two equal keys without a word; an answer
    // that says two things at once is refused instead.
    if (!top_level_keys_.insert(name).second) return false;
    if (name == "version") {
      member_slot_ = Slot::Version;
    } else if (name == "download_url") {
      member_slot_ = Slot::DownloadUrl;
    } else {
      member_slot_ = Slot::Ignored;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  // Only meaningful after the parse succeeded.
  std::optional<UpdateInfo> result() const {
    if (!version_ || !download_url_) return std::nullopt;
    return UpdateInfo{*version_, *download_url_};
  }

 private:
  enum class Container { Object, Array };
  enum class Slot { Ignored, Version, DownloadUrl, Excess };

  // A value directly inside the top-level container; `text` is null for
  // anything that is not a string.
  bool top_level_value(string_t* text) {
    Slot slot = member_slot_;
    if (top_ == Container::Array) {
      ++array_elements_;
      slot = array_elements_ == 1 ? Slot::Version : array_elements_ == 2 ? Slot::DownloadUrl : Slot::Excess;
    }
    if (slot == Slot::Ignored) return true;
    if (slot == Slot::Excess || text == nullptr) return false;
    // A NUL would silently cut the text short wherever it later meets a C
    // interface (the desktop's URL opener), so it is refused here.
    if (text->find('\0') != std::string::npos) return false;
    (slot == Slot::Version ? version_ : download_url_) = std::move(*text);
    return true;
  }

  bool other_value() {
    if (depth_ == 0) return false;  // a bare scalar is not an answer
    return depth_ > 1 || top_level_value(nullptr);
  }

  bool open(Container kind) {
    if (depth_ == 0) {
      top_ = kind;
    } else if (depth_ == 1 && !top_level_value(nullptr)) {
      return false;
    }
    // The parser itself is iterative and would follow any depth; the limit
    // keeps hostile input from costing more than it should, ignored members
    // included.
    return ++depth_ <= kMaxDepth;
  }

  bool close() {
    if (depth_ == 1 && !(version_ && download_url_)) return false;
    --depth_;
    return true;
  }

  std::size_t depth_ = 0;
  Container top_ = Container::Object;
  std::set<std::string> top_level_keys_;
  Slot member_slot_ = Slot::Ignored;
  std::size_t array_elements_ = 0;
  std::optional<std::string> version_;
  std::optional<std::string> download_url_;
};

// Everything a transfer's callbacks share.
struct Transfer {
  using clock = std::chrono::steady_clock;

  clock::time_point head_deadline;
  std::chrono::milliseconds body_timeout{};
  std::optional<clock::time_point> body_deadline;  // set once the final head has arrived

  long block_status = 0;  // status of the header block being read
  bool block_has_location = false;

  std::size_t max_body = 0;
  std::string body;
  bool body_too_large = false;

  enum class Abort { None, HeadTimeout, BodyTimeout } abort = Abort::None;
};

// Sees every header line of every response, redirects and interim ones
// included. The head phase ends with the blank line of the response whose
// body we will read: not a 1xx, and not a redirect curl is about to follow.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    transfer.block_status = 0;
    transfer.block_has_location = false;
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos && line.size() >= space + 4) {
      long status = 0;
      for (char c : line.substr(space + 1, 3)) {
        if (c < '0' || c > '9') return length;
        status = status * 10 + (c - '0');
      }
      transfer.block_status = status;
    }
  } else if (starts_with_ignoring_case(line, "location:")) {
    transfer.block_has_location = true;
  } else if (line == "\r\n" || line == "\n") {
    const long status = transfer.block_status;
    const bool interim = status >= 100 && status <= 199;
    const bool followed_redirect = status >= 300 && status <= 399 && status != 304 && transfer.block_has_location;
    if (!interim && !followed_redirect) {
      transfer.body_deadline = Transfer::clock::now() + transfer.body_timeout;
    }
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (length > transfer.max_body - transfer.body.size()) {
    transfer.body_too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  transfer.body.append(data, length);
  return length;
}

// Called about once a second even when no byte moves, which is what lets a
// silent server be given up on.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  const auto now = Transfer::clock::now();
  if (!transfer.body_deadline) {
    if (now > transfer.head_deadline) {
      transfer.abort = Transfer::Abort::HeadTimeout;
      return 1;
    }
  } else if (now > *transfer.body_deadline) {
    transfer.abort = Transfer::Abort::BodyTimeout;
    return 1;
  }
  return 0;
}

// CR or LF would end the header line and start another one of the sender's
// choosing; NUL would cut it short. Every other control character is refused
// as well, since none belongs in a bearer token.
bool valid_header_value(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// The service, a redirect target or curl's own message could repeat the
// credential back at us; the error text must never carry it further.
std::string without_token(std::string text, const std::string& token) {
  if (token.empty()) return text;
  for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
    constexpr std::string_view kHidden = "[token]";
    text.replace(at, token.size(), kHidden);
    at += kHidden.size();
  }
  return text;
}

CheckOutcome failure(std::string error, const std::string& token) {
  CheckOutcome outcome;
  outcome.kind = CheckOutcome::Kind::Failure;
  outcome.error = without_token(std::move(error), token);
  return outcome;
}

long milliseconds_for_curl(std::chrono::milliseconds value) {
  const auto count = value.count();
  if (count <= 0) return 1;  // 0 would mean "no limit" to curl
  if (count > std::numeric_limits<long>::max()) return std::numeric_limits<long>::max();
  return static_cast<long>(count);
}

struct CurlHandle {
  const CurlApi& api;
  CURL* handle;
  ~CurlHandle() {
    if (handle) api.easy_cleanup(handle);
  }
};

struct CurlString {
  const CurlApi& api;
  char* text;
  ~CurlString() { api.free(text); }
};

}  // namespace

std::string platform_key(const std::filesystem::path& dpkg, const std::filesystem::path& rpm) {
  std::error_code error;
  // exists() follows symlinks: a dangling link is absent, as is anything we
  // are not allowed to look at.
  if (std::filesystem::exists(dpkg, error)) return "linux-deb";
  if (std::filesystem::exists(rpm, error)) return "linux-rpm";
  return "linux-deb";
}

std::optional<UpdateInfo> decode_version_response(std::string_view body) {
  // The library stops reading at a NUL as if the input ended there, which
  // would let anything follow it unseen.
  if (body.find('\0') != std::string_view::npos) return std::nullopt;
  // A byte order mark is skipped by the library, but it is not JSON white
  // space and the service has no reason to send one.
  if (body.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  VersionResponseReader reader;
  if (!json::sax_parse(body.begin(), body.end(), &reader, json::input_format_t::json,
                       /*strict=*/true)) {
    return std::nullopt;
  }
  return reader.result();
}

std::optional<CheckOutcome> check_once(const CheckConfig& config) {
  if (config.base_url.empty()) {
    // No service configured for this build: nothing to ask, nothing newer.
    return CheckOutcome{CheckOutcome::Kind::NotNewer, std::nullopt, {}};
  }
  if (!valid_header_value(config.token)) {
    return failure("the token holds a character that is not allowed in a header", config.token);
  }

  const CurlApi* const api = curl_api();
  if (!api) return std::nullopt;
  const CurlHandle curl{*api, api->easy_init()};
  if (!curl.handle) return std::nullopt;
  CURL* const handle = curl.handle;

  const CurlString platform{*api,
                            api->easy_escape(handle, config.platform.data(), static_cast<int>(config.platform.size()))};
  if (platform.text == nullptr) return failure("out of memory", config.token);
  const std::string url = config.base_url + "/api/launcher/version?platform=" + platform.text;

  Transfer transfer;
  transfer.head_deadline = Transfer::clock::now() + config.head_timeout;
  transfer.body_timeout = config.body_timeout;
  transfer.max_body = config.max_body;

  char curl_error[CURL_ERROR_SIZE] = {};
  bool options_ok = true;
  const auto set = [&](CURLoption option, auto value) {
    options_ok = options_ok && api->easy_setopt(handle, option, value) == CURLE_OK;
  };
  set(CURLOPT_ERRORBUFFER, curl_error);
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_HTTPGET, 1L);
  // Signals cannot be used from a thread that is not the main one.
  set(CURLOPT_NOSIGNAL, 1L);

  // Only https, for the first request and for every redirect: the answer
  // names a download the user will be offered, so it must not be forgeable
  // on the way.
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  if (!config.ca_file.empty()) set(CURLOPT_CAINFO, config.ca_file.c_str());

  if (!config.token.empty()) {
    set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BEARER));
    set(CURLOPT_XOAUTH2_BEARER, config.token.c_str());
    // The credential stays with the host, scheme and port it was made for;
    // a redirect elsewhere goes without it.
    set(CURLOPT_UNRESTRICTED_AUTH, 0L);
  }

  set(CURLOPT_CONNECTTIMEOUT_MS, milliseconds_for_curl(config.head_timeout));
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, &on_progress);
  set(CURLOPT_XFERINFODATA, &transfer);
  set(CURLOPT_HEADERFUNCTION, &on_header);
  set(CURLOPT_HEADERDATA, &transfer);
  // A proxy's answer to CONNECT is not the service's head and must not start
  // the body's clock.
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);

  set(CURLOPT_WRITEFUNCTION, &on_body);
  set(CURLOPT_WRITEDATA, &transfer);
  // Refuses an announced oversized body before reading it; on_body enforces
  // the same cap when no length is announced.
  set(CURLOPT_MAXFILESIZE_LARGE,
      static_cast<curl_off_t>(std::min<std::uint64_t>(config.max_body, std::numeric_limits<curl_off_t>::max())));
  if (!options_ok) return failure("the HTTP client refused its settings", config.token);

  const CURLcode result = api->easy_perform(handle);
  if (transfer.abort == Transfer::Abort::HeadTimeout) {
    return failure("no response head within the time allowed", config.token);
  }
  if (transfer.abort == Transfer::Abort::BodyTimeout) {
    return failure("the response body did not arrive within the time allowed", config.token);
  }
  if (transfer.body_too_large || result == CURLE_FILESIZE_EXCEEDED) {
    return failure("the response body is larger than " + std::to_string(config.max_body) + " bytes", config.token);
  }
  if (result != CURLE_OK) {
    std::string error = std::string("request failed: ") + api->easy_strerror(result);
    if (curl_error[0] != '\0') error += std::string(" (") + curl_error + ")";
    return failure(std::move(error), config.token);
  }

  long status = 0;
  api->easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400 && status <= 599) {
    return failure("the version service answered with status " + std::to_string(status), config.token);
  }

  auto info = decode_version_response(transfer.body);
  if (!info) return failure("the version service's answer could not be read", config.token);
  // An unreadable version is simply not newer: the service spoke clearly,
  // it just offered nothing we can use.
  const auto kind = is_newer(info->version, CURRENT_VERSION) ? CheckOutcome::Kind::Newer : CheckOutcome::Kind::NotNewer;
  return CheckOutcome{kind, std::move(info), {}};
}

}  // namespace orvane
