// The update service this build talks to, from the build's configuration
// (CMake cache variables UPDATE_CHECK_BASE_URL, UPDATE_CHECK_TOKEN and, for
// test builds only, ORVANE_UPDATE_CHECK_CA_FILE).
#include "build_config.h"
#include "main/program.h"

namespace orvane {

CheckConfig production_check_config() {
  CheckConfig config;
  config.base_url = ORVANE_UPDATE_CHECK_BASE_URL;
  config.token = ORVANE_UPDATE_CHECK_TOKEN;
  config.ca_file = ORVANE_UPDATE_CHECK_CA_FILE;  // empty: the system's trust store
  config.platform = platform_key();
  return config;
}

}  // namespace orvane
