/*
 * Checks whether a session bus can be found and, when none can, sets the bus address to one that
 * refuses connections.
 */
#include "tray/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace orvane {

namespace {
constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr std::string_view kDisabledAddress = "disabled:";
}  // namespace

bool session_bus_known(const char* address, const char* runtime_dir) {
  // Any set address counts unless it is exactly "disabled:", and the runtime folder is then never
  // checked.
  if (address && *address) return address != kDisabledAddress;
  if (!runtime_dir || runtime_dir[0] != '/') return false;
  const std::string socket_path = std::string(runtime_dir) + "/bus";
  struct stat info {};
  return stat(socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void keep_session_bus_from_autolaunching() {
  if (!session_bus_known(std::getenv(kAddressVariable), std::getenv("XDG_RUNTIME_DIR")))
    setenv(kAddressVariable, std::string(kDisabledAddress).c_str(), 1);
}

}  // namespace orvane
