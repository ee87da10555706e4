// Where the session bus is looked for before anything may autolaunch one.
#include "base/session_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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
      {"disabled:", with_socket.string(), false},    // what the launcher sets when it finds none
      {"autolaunch:", with_socket.string(), false},  // asks for a bus to be started, names none
      {"autolaunch:;unix:path=/run/user/1000/bus", "-", true},
      {nullptr, "relative/runtime", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " / " + c.runtime_dir);
    EXPECT_EQ(session_bus_known(c.address, c.runtime_dir == "-" ? nullptr : c.runtime_dir.c_str()), c.known);
  }
  close(fd);
  fs::remove_all(root);
}

// A listening socket that never accepts: the kernel still completes the
// connection, and nobody ever answers.
TEST(SessionBus, AnswersOnlyWhenSomeoneServesTheSocket) {
  char pattern[] = "/tmp/orvane-bus-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path root = pattern;
  const std::string silent = (root / "silent").string(), serving = (root / "serving").string();
  const auto listen_at = [](const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(fd, 8), 0);
    return fd;
  };
  const int silent_fd = listen_at(silent), serving_fd = listen_at(serving);
  // The serving end answers the first line it is sent, as a bus daemon does.
  std::thread server([serving_fd] {
    const int client = accept(serving_fd, nullptr, nullptr);
    char line[64];
    if (client >= 0 && read(client, line, sizeof line) > 0) {
      EXPECT_EQ(write(client, "REJECTED EXTERNAL\r\n", 19), 19);
    }
    if (client >= 0) close(client);
  });

  using std::chrono::milliseconds;
  struct Case {
    std::string address;
    bool answers;
  };
  const Case cases[] = {
      {"unix:path=" + silent, false},
      {"unix:path=" + (root / "missing").string(), false},
      {"autolaunch:", false},
      {"unix:tmpdir=/tmp", false},                                             // where a server would listen, not a bus
      {"tcp:host=localhost,port=1", true},                                     // not probed: taken on trust
      {"unix:path=" + silent + ";unix:path=" + serving + ",guid=0123", true},  // the second entry serves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(bus_answers(c.address, nullptr, milliseconds(300)), c.answers);
  }
  server.join();
  close(silent_fd);
  close(serving_fd);
  fs::remove_all(root);
}

}  // namespace
}  // namespace orvane
