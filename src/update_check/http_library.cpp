#include "update_check/http_library.h"

#include "base/dynamic_library.h"

namespace orvane {

namespace {

const CurlApi* load() {
  void* library = open_library("libcurl.so.4");
  if (!library) return nullptr;
  static CurlApi api{};
  CURLcode (*global_init)(long) = nullptr;
  bool ok = resolve(library, "curl_global_init", global_init);
  ok &= resolve(library, "curl_easy_init", api.easy_init);
  ok &= resolve(library, "curl_easy_cleanup", api.easy_cleanup);
  ok &= resolve(library, "curl_easy_setopt", api.easy_setopt);
  ok &= resolve(library, "curl_easy_perform", api.easy_perform);
  ok &= resolve(library, "curl_easy_getinfo", api.easy_getinfo);
  ok &= resolve(library, "curl_easy_escape", api.easy_escape);
  ok &= resolve(library, "curl_easy_strerror", api.easy_strerror);
  ok &= resolve(library, "curl_free", api.free);
  // A check may still be running on its detached thread when the launcher
  // ends: the library stays loaded (open_library never closes).
  if (!ok || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

}  // namespace

const CurlApi* curl_api() {
  static const CurlApi* const api = load();
  return api;
}

}  // namespace orvane
