// The bridge never makes the window wait: with no session bus, or one that
// takes connections and never answers, starting, publishing, taking
// requests, the loop's wait and ending all return while the bridge's
// thread waits; and the hand-over to that thread holds no lock across a
// call into GLib.
#include "accessibility/atspi_bridge.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

// Every call the GUI thread makes; none may wait for the bus.
void gui_calls(AccessibilityBridge& bridge) {
  bridge.publish(some_tree());
  EXPECT_TRUE(bridge.take_requests().empty());
  std::vector<pollfd> fds;
  int timeout = 250;
  bridge.prepare_wait(fds, timeout);
  EXPECT_EQ(timeout, 250);
  for (pollfd& entry : fds) entry.revents = 0;
  EXPECT_FALSE(bridge.finish_wait(fds));
  EXPECT_FALSE(bridge.live());
}

TEST(AtspiBridge, WithoutASessionBusNothingStarts) {
  const SessionBusVariable none("disabled:");
  AccessibilityBridge bridge;
  bridge.start();
  gui_calls(bridge);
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
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 8), 0);
  int caller = -1;
  // GLib's sockets ignore SIGPIPE for the whole process from their first
  // use; the tests that follow get back the disposition they expect.
  struct sigaction pipe_action {};
  sigaction(SIGPIPE, nullptr, &pipe_action);
  {
    const SessionBusVariable hung("unix:path=" + path);
    AccessibilityBridge bridge;
    bridge.start();
    // The bridge's thread has called and now waits for an answer that
    // never comes; the window's calls, and ending the bridge, go on.
    caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(caller, 0);
    gui_calls(bridge);
  }  // ended while its thread still waits for the bus
  sigaction(SIGPIPE, &pipe_action, nullptr);
  close(caller);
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
