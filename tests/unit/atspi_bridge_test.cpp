// The bridge never makes the window wait: with no session bus, or one that
// takes connections and never answers, starting, publishing, taking
// requests, the loop's wait and ending all return at once.
#include "accessibility/atspi_bridge.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "accessibility/atspi_session.h"
#include "accessibility/atspi_shared.h"
#include "accessibility/gio_api.h"

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

class SessionBusVariable {
 public:
  explicit SessionBusVariable(const std::string& value) {
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = old;
    setenv("DBUS_SESSION_BUS_ADDRESS", value.c_str(), 1);
  }
  ~SessionBusVariable() {
    if (saved_.empty())
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
      setenv("DBUS_SESSION_BUS_ADDRESS", saved_.c_str(), 1);
  }

 private:
  std::string saved_;
};

AccessibleTree some_tree() {
  AccessibleTree tree;
  WidgetDescription frame;
  frame.id = kFrameWidgetId;
  frame.role = Role::Frame;
  frame.name = "Orvane Studio Launcher";
  tree.widgets.push_back(frame);
  return tree;
}

// Every call the GUI thread makes, timed together.
std::chrono::milliseconds gui_calls(AccessibilityBridge& bridge) {
  const auto start = Clock::now();
  bridge.start();
  bridge.publish(some_tree());
  EXPECT_TRUE(bridge.take_requests().empty());
  std::vector<pollfd> fds;
  int timeout = 250;
  bridge.prepare_wait(fds, timeout);
  EXPECT_EQ(timeout, 250);
  for (pollfd& entry : fds) entry.revents = 0;
  EXPECT_FALSE(bridge.finish_wait(fds));
  EXPECT_FALSE(bridge.live());
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

TEST(AtspiBridge, WithoutASessionBusNothingStarts) {
  const SessionBusVariable none("disabled:");
  AccessibilityBridge bridge;
  EXPECT_LT(gui_calls(bridge).count(), 100);
  std::vector<pollfd> fds;
  int timeout = -1;
  bridge.prepare_wait(fds, timeout);
  EXPECT_TRUE(fds.empty());  // nothing added to the loop's wait
}

TEST(AtspiBridge, AHungSessionBusNeverBlocksTheWindow) {
  // A socket that takes connections and never says a word.
  char folder[] = "/tmp/orvane-hung-bus-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/bus";
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  {
    const SessionBusVariable hung("unix:path=" + path);
    const auto start = Clock::now();
    {
      AccessibilityBridge bridge;
      EXPECT_LT(gui_calls(bridge).count(), 100);
    }  // ended while its thread still waits for the bus
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 200);
  }
  close(listener);
  std::filesystem::remove_all(folder);
}

// The GUI thread queues its calls to the bridge thread after letting go of
// the mutex the calls take: on a context the caller owns (the bridge moved
// onto the GUI's own GLib context, as the tray is), GLib runs them at once.
TEST(AtspiBridge, HandsOverOnTheCallersOwnContext) {
  const GioApi* g = load_gio();
  ASSERT_NE(g, nullptr);
  auto shared = std::make_shared<atspi::Shared>();
  atspi::Session session(*g, shared);
  GMainContext* context = g->g_main_context_new();
  g->g_main_context_push_thread_default(context);
  {
    const std::lock_guard lock(shared->mutex);
    shared->context = context;
    shared->session = &session;
  }
  atspi::hand_over(*g, *shared, some_tree());
  {
    const std::lock_guard lock(shared->mutex);
    EXPECT_FALSE(shared->pending.has_value());  // taken at once
    EXPECT_FALSE(shared->update_scheduled);
    shared->context = nullptr;
    shared->session = nullptr;
  }
  g->g_main_context_pop_thread_default(context);
  g->g_main_context_unref(context);
}

}  // namespace
}  // namespace orvane
