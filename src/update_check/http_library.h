#pragma once
// libcurl, loaded when the first update check needs it. Linked at start-up it
// would bring some thirty libraries (TLS, compression, name resolution) into
// every launch, including the ones that make no request at all.
#include <curl/curl.h>

namespace orvane {

struct CurlApi {
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  char* (*easy_escape)(CURL*, const char*, int);
  const char* (*easy_strerror)(CURLcode);
  void (*free)(void*);
};

// Loads and initialises the library once for the whole process, on whichever
// thread asks first (the others wait); null when it cannot be loaded, which
// the update check treats as an HTTP client that could not be created.
const CurlApi* curl_api();

}  // namespace orvane
