#include "base/session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
constexpr const char* kSystemAddressVariable = "DBUS_SYSTEM_BUS_ADDRESS";
// libdbus's own choice when the variable is unset.
constexpr std::string_view kSystemDefaultAddress = "unix:path=/var/run/dbus/system_bus_socket";
constexpr std::string_view kDisabledAddress = "disabled:";
// A healthy bus daemon answers within a millisecond or two; a loaded
// machine gets plenty more, and the window still comes up within seconds.
constexpr auto kBusPatience = 2000ms;

// Calls `each` with every entry ("transport:key=value,...") of an address list.
template <typename Each>
void for_each_entry(std::string_view address, Each each) {
  while (!address.empty()) {
    const auto end = address.find(';');
    const std::string_view entry = address.substr(0, end);
    address = end == std::string_view::npos ? std::string_view() : address.substr(end + 1);
    if (!entry.empty()) each(entry);
  }
}

std::string_view transport_of(std::string_view entry) { return entry.substr(0, entry.find(':')); }

// The unescaped value of `key` in an entry (values escape bytes as %XX).
std::optional<std::string> value_of(std::string_view entry, std::string_view key) {
  const auto colon = entry.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view pairs = entry.substr(colon + 1);
  while (!pairs.empty()) {
    const auto end = pairs.find(',');
    const std::string_view pair = pairs.substr(0, end);
    pairs = end == std::string_view::npos ? std::string_view() : pairs.substr(end + 1);
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos || pair.substr(0, equals) != key) continue;
    std::string value;
    const std::string_view raw = pair.substr(equals + 1);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '%' && i + 2 < raw.size()) {
        value += static_cast<char>(std::strtol(std::string(raw.substr(i + 1, 2)).c_str(), nullptr, 16));
        i += 2;
      } else {
        value += raw[i];
      }
    }
    return value;
  }
  return std::nullopt;
}

bool wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) return false;
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Connects to a local socket (abstract when the name starts with a NUL) and
// sends the handshake's opening: any answer at all ("REJECTED EXTERNAL ...")
// shows that someone serves the bus.
bool socket_answers(const std::string& name, Clock::time_point deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (name.empty() || name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.data(), name.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (name[0] ? 1 : 0));
  bool answered = false;
  int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
  if (result != 0 && (errno == EINPROGRESS || errno == EAGAIN) && wait_ready(fd, POLLOUT, deadline)) {
    int error = 0;
    socklen_t size = sizeof error;
    result = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? 0 : -1;
  }
  // The credentials byte, then a request for the mechanisms on offer.
  constexpr char kOpening[] = "\0AUTH\r\n";
  if (result == 0 && send(fd, kOpening, sizeof kOpening - 1, MSG_NOSIGNAL) == sizeof kOpening - 1 &&
      wait_ready(fd, POLLIN, deadline)) {
    char reply[64];
    answered = read(fd, reply, sizeof reply) > 0;
  }
  close(fd);
  return answered;
}

bool entry_answers(std::string_view entry, const char* runtime_dir, Clock::time_point deadline) {
  const std::string_view transport = transport_of(entry);
  if (transport == "autolaunch") return false;  // would start a bus, not find one
  if (transport != "unix") return true;         // tcp and the like: taken on trust
  if (const auto path = value_of(entry, "path")) return socket_answers(*path, deadline);
  if (const auto name = value_of(entry, "abstract")) return socket_answers(std::string(1, '\0') + *name, deadline);
  if (value_of(entry, "runtime") == "yes" && runtime_dir && runtime_dir[0] == '/')
    return socket_answers(std::string(runtime_dir) + "/bus", deadline);
  return false;  // dir= and tmpdir= only say where a server listens
}

bool is_socket(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

bool session_bus_known(const char* address, const char* runtime_dir) {
  if (address && *address) {
    bool known = false;
    for_each_entry(address, [&known](std::string_view entry) {
      known = known || (entry != kDisabledAddress && transport_of(entry) != "autolaunch");
    });
    return known;
  }
  return runtime_dir && runtime_dir[0] == '/' && is_socket(std::string(runtime_dir) + "/bus");
}

bool bus_answers(std::string_view address, const char* runtime_dir, std::chrono::milliseconds patience) {
  bool answers = false;
  for_each_entry(address, [&](std::string_view entry) {
    answers = answers || entry_answers(entry, runtime_dir, Clock::now() + patience);
  });
  return answers;
}

void keep_buses_from_holding_up_start() {
  const char* address = std::getenv(kAddressVariable);
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  bool usable = session_bus_known(address, runtime_dir);
  if (usable) {
    // Without an address the libraries take the runtime folder's socket.
    const std::string where = address && *address ? std::string(address) : "unix:runtime=yes";
    usable = bus_answers(where, runtime_dir, kBusPatience);
  }
  if (!usable) {
    setenv(kAddressVariable, std::string(kDisabledAddress).c_str(), 1);
    return;  // SDL looks for the system bus only once it has the session bus
  }
  // SDL connects to the system bus too (for a service the launcher never
  // uses) and waits for it without a limit. A bus that is not there at all
  // is refused at once and needs no look.
  const char* system = std::getenv(kSystemAddressVariable);
  const std::string system_address = system && *system ? std::string(system) : std::string(kSystemDefaultAddress);
  const auto socket_path = value_of(system_address, "path");
  const bool absent = transport_of(system_address) == "unix" && socket_path &&
                      system_address.find(';') == std::string::npos && !is_socket(*socket_path);
  if (!absent && !bus_answers(system_address, runtime_dir, kBusPatience))
    setenv(kSystemAddressVariable, std::string(kDisabledAddress).c_str(), 1);
}

}  // namespace orvane
