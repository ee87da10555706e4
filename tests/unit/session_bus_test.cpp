// Where the session bus is looked for before anything may autolaunch one.
#include "tray/session_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvane {
namespace {

namespace fs = std::filesystem;

TEST(SessionBus, AnAddressOrARuntimeSocketElseNone) {
  char pattern[] = "/tmp/orvane-bus-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const fs::path with_socket = root / "with-socket", with_file = root / "with-file", empty = root / "empty";
  for (const fs::path& p : {with_socket, with_file, empty}) fs::create_directory(p);
  std::ofstream(with_file / "bus") << "not a socket";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (with_socket / "bus").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  struct Case {
    const char* address;
    std::string runtime_dir;  // "-": unset
    bool known;
  };
  const Case cases[] = {
      {"unix:path=/run/user/1000/bus", "-", true},
      {"unix:path=/nonexistent", empty.string(), true},  // known, if not reachable: never autolaunched
      {nullptr, with_socket.string(), true},
      {"", with_socket.string(), true},
      {nullptr, with_file.string(), false},
      {nullptr, empty.string(), false},
      {nullptr, "-", false},
      {"", "-", false},
      {"disabled:", with_socket.string(), false},  // what the launcher sets when it finds none
      {nullptr, "relative/runtime", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " / " + c.runtime_dir);
    EXPECT_EQ(session_bus_known(c.address, c.runtime_dir == "-" ? nullptr : c.runtime_dir.c_str()), c.known);
  }
  close(fd);
  fs::remove_all(root);
}

}  // namespace
}  // namespace orvane
