#include "update_check/http_library.h"

#include <dlfcn.h>

namespace orvane {

namespace {

template <typename Fn>
bool resolve(void* library, const char* name, Fn& slot) {
  void* symbol = dlsym(library, name);
  slot = reinterpret_cast<Fn>(symbol);
  return symbol != nullptr;
}

const CurlApi* load() {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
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
  // The library stays loaded for the rest of the process: a check may still
  // be running on its detached thread when the launcher ends.
  if (!ok || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

}  // namespace

const CurlApi* curl_api() {
  static const CurlApi* const api = load();
  return api;
}

}  // namespace orvane
