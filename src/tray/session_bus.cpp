#include "tray/session_bus.h"

#include <sys/stat.h>

#include <string>

namespace orvane {

bool session_bus_known(const char* address, const char* runtime_dir) {
  if (address && *address) return true;
  if (!runtime_dir || runtime_dir[0] != '/') return false;
  const std::string socket_path = std::string(runtime_dir) + "/bus";
  struct stat info {};
  return stat(socket_path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace orvane
