// The bridge live on a private desktop bus: a stand-in for the
// accessibility bus launcher says accessibility is on and names the bus,
// and a stand-in registry embeds the application and answers keys. The
// trees and the readers' requests cross between the GUI thread and the
// bridge's thread (the ThreadSanitizer build runs these too); every wait
// is for an event, never for a time.
#include <fcntl.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "accessibility/atspi_bridge.h"
#include "accessibility/atspi_model.h"

namespace orvane {
namespace {

constexpr const char* kDesktopXml = R"xml(<node>
<interface name="org.a11y.Status">
  <property name="IsEnabled" type="b" access="read"/>
  <property name="ScreenReaderEnabled" type="b" access="read"/>
</interface>
<interface name="org.a11y.Bus">
  <method name="GetAddress"><arg direction="out" type="s"/></method>
</interface>
<interface name="org.a11y.atspi.Socket">
  <method name="Embed"><arg direction="in" type="(so)"/><arg direction="out" type="(so)"/></method>
</interface>
<interface name="org.a11y.atspi.DeviceEventController">
  <method name="NotifyListenersSync"><arg direction="in" type="(uinnisb)"/><arg direction="out" type="b"/></method>
</interface>
</node>)xml";

constexpr std::uint32_t kKpEnter = 0xff8d, kTab = 0xff09, kSilent = 0xffff;

// A bus daemon of its own, as the accessibility bus launcher starts one.
class BusDaemon {
 public:
  BusDaemon() {
    daemon_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, "dbus-daemon", "--session", "--nofork",
                               "--print-address", nullptr);
    if (!daemon_) return;
    GDataInputStream* out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_));
    if (char* line = g_data_input_stream_read_line(out, nullptr, nullptr, nullptr)) {
      address_ = line;
      g_free(line);
    }
    g_object_unref(out);
  }
  ~BusDaemon() {
    stop();
    if (daemon_) g_object_unref(daemon_);
  }
  void stop() {
    if (!daemon_ || stopped_) return;
    stopped_ = true;
    g_subprocess_force_exit(daemon_);
    g_subprocess_wait(daemon_, nullptr, nullptr);
  }
  const std::string& address() const { return address_; }

 private:
  GSubprocess* daemon_ = nullptr;
  std::string address_;
  bool stopped_ = false;
};

// A desktop session of its own: a private bus daemon, and on it the
// accessibility bus launcher's status (on) and the registry, served from a
// thread of their own. The accessibility bus is the same bus unless told.
// Without `launcher_running`, the launcher's name is taken only once
// start_launcher() is called.
class Desktop {
 public:
  explicit Desktop(bool launcher_running = true) : launcher_running_(launcher_running) {
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved_ = old;
    address_ = a11y_address_ = session_.address();
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    thread_ = std::thread([this] { serve(); });
    wait([this] { return context_ != nullptr; });
  }
  // The accessibility bus launcher starts, accessibility already on (it
  // announces no change).
  void start_launcher() {
    g_main_context_invoke(
        context_,
        [](gpointer self) -> gboolean {
          static_cast<Desktop*>(self)->take_name("org.a11y.Bus");
          return G_SOURCE_REMOVE;
        },
        this);
  }
  ~Desktop() {
    g_main_context_invoke(
        context_,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
    // The bridge's own connection may outlive the test: the daemon is
    // stopped without waiting for it.
    session_.stop();
    if (saved_.empty()) {
      unsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
      setenv("DBUS_SESSION_BUS_ADDRESS", saved_.c_str(), 1);
    }
  }

  // Waits until `ready` holds (checked whenever the desktop saw something).
  void wait(const std::function<bool()>& ready) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, ready);
  }
  template <typename T>
  T read(const T& value) {
    std::lock_guard lock(mutex_);
    return value;
  }
  void set_a11y_address(std::string address) {
    std::lock_guard lock(mutex_);
    a11y_address_ = std::move(address);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int embeds_ = 0;
  std::string frame_name_at_embed_ = "(not embedded)";
  std::vector<std::uint32_t> keys_;  // the keysyms offered, in order
  std::string application_;          // the bridge's name on the bus, once embedded
  // What readers were told, in order: "<path> <member> <detail> <detail1>"
  // of every object event (with the object it names, if any), and
  // "RemoveAccessible <path>" of every object the cache let go.
  std::vector<std::string> events_;
  std::string a11y_address_;
  std::string address_;

 private:
  void serve() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    loop_ = g_main_loop_new(context, FALSE);
    connection_ = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kDesktopXml, nullptr);
    static const GDBusInterfaceVTable kVtable{&Desktop::method_call, &Desktop::get_property, nullptr, {}};
    for (const char* name : {"org.a11y.Status", "org.a11y.Bus"})
      g_dbus_connection_register_object(connection_, "/org/a11y/bus", g_dbus_node_info_lookup_interface(info, name),
                                        &kVtable, this, nullptr, nullptr);
    g_dbus_connection_register_object(connection_, "/org/a11y/atspi/accessible/root",
                                      g_dbus_node_info_lookup_interface(info, "org.a11y.atspi.Socket"), &kVtable, this,
                                      nullptr, nullptr);
    g_dbus_connection_register_object(connection_, "/org/a11y/atspi/registry/deviceeventcontroller",
                                      g_dbus_node_info_lookup_interface(info, "org.a11y.atspi.DeviceEventController"),
                                      &kVtable, this, nullptr, nullptr);
    if (launcher_running_) take_name("org.a11y.Bus");
    take_name("org.a11y.atspi.Registry");
    g_dbus_connection_signal_subscribe(connection_, nullptr, "org.a11y.atspi.Event.Object", nullptr, nullptr, nullptr,
                                       G_DBUS_SIGNAL_FLAGS_NONE, &Desktop::on_event, this, nullptr);
    g_dbus_connection_signal_subscribe(connection_, nullptr, "org.a11y.atspi.Cache", "RemoveAccessible",
                                       "/org/a11y/atspi/cache", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Desktop::on_event,
                                       this, nullptr);
    {
      std::lock_guard lock(mutex_);
      context_ = context;
    }
    changed_.notify_all();
    g_main_loop_run(loop_);
    for (GDBusMethodInvocation* unanswered : unanswered_)
      g_dbus_method_invocation_return_value(unanswered, g_variant_new("(b)", FALSE));
    g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
    g_dbus_node_info_unref(info);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  void take_name(const char* name) {
    GVariant* owned = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
  }

  static void on_event(GDBusConnection*, const char*, const char* path, const char*, const char* member,
                       GVariant* parameters, gpointer self) {
    auto& desktop = *static_cast<Desktop*>(self);
    std::string seen;
    if (std::string(member) == "RemoveAccessible") {
      const char* gone = nullptr;
      g_variant_get(parameters, "((&s&o))", nullptr, &gone);
      seen = std::string(member) + " " + gone;
    } else {
      const char* detail = nullptr;
      gint32 detail1 = 0;
      GVariant* value = nullptr;
      g_variant_get(parameters, "(&siiva{sv})", &detail, &detail1, nullptr, &value, nullptr);
      seen = std::string(path) + " " + member + " " + detail + " " + std::to_string(detail1);
      if (g_variant_is_of_type(value, G_VARIANT_TYPE("(so)"))) {
        const char* object = nullptr;
        g_variant_get(value, "(&s&o)", nullptr, &object);
        seen += std::string(" ") + object;
      }
      g_variant_unref(value);
    }
    {
      std::lock_guard lock(desktop.mutex_);
      desktop.events_.push_back(seen);
    }
    desktop.changed_.notify_all();
  }

  static GVariant* get_property(GDBusConnection*, const char*, const char*, const char*, const char* name, GError**,
                                gpointer) {
    return g_variant_new_boolean(std::string(name) == "IsEnabled");
  }

  static void method_call(GDBusConnection* connection, const char* sender, const char*, const char*, const char* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto& desktop = *static_cast<Desktop*>(self);
    const std::string name = method;
    if (name == "GetAddress") {
      g_dbus_method_invocation_return_value(invocation,
                                            g_variant_new("(s)", desktop.read(desktop.a11y_address_).c_str()));
      return;
    }
    if (name == "Embed") {
      // What the application shows the moment it asks to be embedded: its
      // frame's name, asked back on the bus.
      std::string frame = "(no answer)";
      GVariant* child = g_dbus_connection_call_sync(
          connection, sender, "/org/a11y/atspi/accessible/frame", "org.freedesktop.DBus.Properties", "Get",
          g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1,
          nullptr, nullptr);
      if (child) {
        GVariant* value = nullptr;
        g_variant_get(child, "(v)", &value);
        frame = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
        g_variant_unref(child);
      }
      {
        std::lock_guard lock(desktop.mutex_);
        ++desktop.embeds_;
        desktop.frame_name_at_embed_ = frame;
        desktop.application_ = sender;
      }
      desktop.changed_.notify_all();
      g_dbus_method_invocation_return_value(
          invocation,
          g_variant_new("((so))", g_dbus_connection_get_unique_name(connection), "/org/a11y/atspi/accessible/root"));
      return;
    }
    // NotifyListenersSync: the reader takes KP_Enter, lets Tab through,
    // and never answers for the silent key.
    guint32 type = 0;
    gint32 keysym = 0;
    g_variant_get(parameters, "((uinnisb))", &type, &keysym, nullptr, nullptr, nullptr, nullptr, nullptr);
    {
      std::lock_guard lock(desktop.mutex_);
      desktop.keys_.push_back(static_cast<std::uint32_t>(keysym));
    }
    desktop.changed_.notify_all();
    if (static_cast<std::uint32_t>(keysym) == kSilent) {
      desktop.unanswered_.push_back(invocation);
      return;
    }
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(b)", static_cast<std::uint32_t>(keysym) == kKpEnter));
  }

  BusDaemon session_;
  bool launcher_running_;
  std::string saved_;
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::vector<GDBusMethodInvocation*> unanswered_;
};

AccessibleTree tree(std::string frame_name, bool with_button) {
  AccessibleTree t;
  WidgetDescription frame;
  frame.id = kFrameWidgetId;
  frame.role = Role::Frame;
  frame.name = std::move(frame_name);
  frame.states = widget_state::kShowing;
  t.widgets.push_back(frame);
  if (with_button) {
    WidgetDescription button;
    button.id = 42;
    button.parent = kFrameWidgetId;
    button.role = Role::PushButton;
    button.name = "Jouer";
    button.clickable = true;
    button.states = widget_state::kShowing | widget_state::kFocusable | widget_state::kEnabled;
    t.widgets.push_back(button);
    t.focused = 42;
  }
  t.placement = {0, 0, 1280, 720, 1.0f, true};
  return t;
}

// The GUI loop's wait on the bridge, until `ready` holds.
void wait_for_bridge(AccessibilityBridge& bridge, const std::function<bool()>& ready) {
  while (!ready()) {
    std::vector<pollfd> fds;
    int timeout = -1;
    bridge.prepare_wait(fds, timeout);
    ASSERT_FALSE(fds.empty());
    poll(fds.data(), fds.size(), -1);
    bridge.finish_wait(fds);
  }
}

// The reader's side: a call to one of the application's objects.
GVariant* call_object(Desktop& desktop, const std::string& owner, const char* path, const char* interface,
                      const char* method, GVariant* parameters) {
  GDBusConnection* reader = g_dbus_connection_new_for_address_sync(
      desktop.address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  GVariant* reply = g_dbus_connection_call_sync(reader, owner.c_str(), path, interface, method, parameters, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  g_object_unref(reader);
  return reply;
}

// The calls made to `destination` on the desktop's bus, as dbus-monitor
// prints them.
class CallWatch {
 public:
  CallWatch(Desktop& desktop, const char* destination) {
    const std::string rule = std::string("type='method_call',destination='") + destination + "'";
    monitor_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, nullptr, "dbus-monitor", "--address",
                                desktop.address_.c_str(), rule.c_str(), nullptr);
    if (monitor_) out_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(monitor_));
    wait_for_line(" member=NameLost");  // it monitors from here on
  }
  ~CallWatch() {
    if (out_) g_object_unref(out_);
    if (!monitor_) return;
    g_subprocess_force_exit(monitor_);
    g_subprocess_wait(monitor_, nullptr, nullptr);
    g_object_unref(monitor_);
  }
  // Returns once `member` was called.
  void wait_for(const std::string& member) { wait_for_line(" member=" + member); }

 private:
  void wait_for_line(const std::string& ending) {
    while (char* line = out_ ? g_data_input_stream_read_line(out_, nullptr, nullptr, nullptr) : nullptr) {
      const std::string text = line;
      g_free(line);
      if (text.ends_with(ending)) return;
    }
    ADD_FAILURE() << "dbus-monitor never printed a line ending in" << ending;
  }

  GSubprocess* monitor_ = nullptr;
  GDataInputStream* out_ = nullptr;
};

class AtspiBridgeLive : public ::testing::Test {
 protected:
  void SetUp() override { sigaction(SIGPIPE, nullptr, &pipe_action_); }
  // GLib's sockets ignore SIGPIPE for the whole process; the tests that
  // follow get back the disposition they expect.
  void TearDown() override { sigaction(SIGPIPE, &pipe_action_, nullptr); }
  struct sigaction pipe_action_ {};
};

TEST_F(AtspiBridgeLive, EmbedsOnceTheFirstTreeIsThereAndCarriesRequestsBack) {
  Desktop desktop;
  AccessibilityBridge bridge;
  bridge.start();
  wait_for_bridge(bridge, [&] { return bridge.live(); });
  EXPECT_EQ(desktop.read(desktop.embeds_), 0);  // nothing to show yet
  bridge.publish(tree("Orvane Studio Launcher", true));
  desktop.wait([&] { return desktop.embeds_ > 0; });
  // The registry, answered at once, found the frame with its name.
  EXPECT_EQ(desktop.read(desktop.frame_name_at_embed_), "Orvane Studio Launcher");

  // A reader clicks the button: the GUI thread is woken with the request.
  const std::string application = desktop.read(desktop.application_);
  GVariant* done = call_object(desktop, application, "/org/a11y/atspi/accessible/n42", "org.a11y.atspi.Action",
                               "DoAction", g_variant_new("(i)", 0));
  ASSERT_NE(done, nullptr);
  g_variant_unref(done);
  std::vector<AccessibleRequest> requests;
  wait_for_bridge(bridge, [&] {
    for (const AccessibleRequest& r : bridge.take_requests()) requests.push_back(r);
    return !requests.empty();
  });
  EXPECT_EQ(requests, (std::vector<AccessibleRequest>{{AccessibleRequest::Kind::Click, 42}}));
}

// The state words an object answers with; {} when the call failed.
std::vector<guint32> state_of(Desktop& desktop, const std::string& owner, const std::string& path) {
  GVariant* reply = call_object(desktop, owner, path.c_str(), "org.a11y.atspi.Accessible", "GetState", nullptr);
  if (!reply) return {};
  GVariant* words = g_variant_get_child_value(reply, 0);
  gsize count = 0;
  const auto* bits = static_cast<const guint32*>(g_variant_get_fixed_array(words, &count, sizeof(guint32)));
  std::vector<guint32> state(bits, bits + count);
  g_variant_unref(words);
  g_variant_unref(reply);
  return state;
}

TEST_F(AtspiBridgeLive, AnObjectThatGoesIsDefunctForGood) {
  Desktop desktop;
  AccessibilityBridge bridge;
  bridge.start();
  wait_for_bridge(bridge, [&] { return bridge.live(); });
  bridge.publish(tree("Orvane Studio Launcher", true));
  desktop.wait([&] { return desktop.embeds_ > 0; });
  const std::string application = desktop.read(desktop.application_);
  const std::string button = "/org/a11y/atspi/accessible/n42";
  const std::string frame = "/org/a11y/atspi/accessible/frame";
  const auto told = [&](const std::string& event) {
    desktop.wait(
        [&] { return std::find(desktop.events_.begin(), desktop.events_.end(), event) != desktop.events_.end(); });
  };
  const std::vector<guint32> defunct{1u << atspi::kStateDefunct, 0};
  ASSERT_EQ(state_of(desktop, application, button).size(), 2u);
  EXPECT_NE(state_of(desktop, application, button), defunct);

  // The button goes: readers are told it is defunct, then that the frame
  // lost it, then the cache lets it go; a reader that still holds it finds
  // it defunct, and its other members answer with an error.
  bridge.publish(tree("Orvane Studio Launcher", false));
  told("RemoveAccessible " + button);
  const std::vector<std::string> events = desktop.read(desktop.events_);
  const auto at = [&](const std::string& event) {
    return std::find(events.begin(), events.end(), event) - events.begin();
  };
  EXPECT_LT(at(button + " StateChanged defunct 1"), at(frame + " ChildrenChanged remove 0 " + button));
  EXPECT_LT(at(frame + " ChildrenChanged remove 0 " + button), at("RemoveAccessible " + button));
  EXPECT_EQ(state_of(desktop, application, button), defunct);
  GVariant* name = call_object(desktop, application, button.c_str(), "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"));
  EXPECT_EQ(name, nullptr);
  if (name) g_variant_unref(name);

  // The same widget comes back: it is a new object, and the one readers
  // were told is gone stays gone.
  bridge.publish(tree("Orvane Studio Launcher", true));
  desktop.wait([&] {
    return std::any_of(desktop.events_.begin(), desktop.events_.end(),
                       [&](const std::string& e) { return e.starts_with(frame + " ChildrenChanged add 0 "); });
  });
  GVariant* child = call_object(desktop, application, frame.c_str(), "org.a11y.atspi.Accessible", "GetChildAtIndex",
                                g_variant_new("(i)", 0));
  ASSERT_NE(child, nullptr);
  const char* again = nullptr;
  g_variant_get(child, "((&s&o))", nullptr, &again);
  const std::string back = again;
  g_variant_unref(child);
  EXPECT_NE(back, button);
  EXPECT_EQ(state_of(desktop, application, back).size(), 2u);
  EXPECT_NE(state_of(desktop, application, back), defunct);
  EXPECT_EQ(state_of(desktop, application, button), defunct);
}

ReaderKey key(std::uint32_t keysym) {
  ReaderKey k;
  k.keysym = keysym;
  k.keycode = 104;
  k.name = "key";
  return k;
}

TEST_F(AtspiBridgeLive, KeysGoToTheReaderFirstAndASilentOneIsNotWaitedFor) {
  Desktop desktop;
  AccessibilityBridge bridge;
  EXPECT_FALSE(bridge.key_consumed(key(kKpEnter)));  // no reader yet: nobody asked
  bridge.start();
  wait_for_bridge(bridge, [&] { return bridge.live(); });
  EXPECT_TRUE(bridge.key_consumed(key(kKpEnter)));  // the reader's own command
  EXPECT_FALSE(bridge.key_consumed(key(kTab)));     // for the launcher
  // A reader that does not answer: the key goes to the launcher, and for a
  // while the next ones are not waited for either (KP_Enter included).
  EXPECT_FALSE(bridge.key_consumed(key(kSilent)));
  EXPECT_FALSE(bridge.key_consumed(key(kKpEnter)));
  // The reader still heard every key.
  desktop.wait([&] { return desktop.keys_.size() == 4; });
  EXPECT_EQ(desktop.read(desktop.keys_), (std::vector<std::uint32_t>{kKpEnter, kTab, kSilent, kKpEnter}));
}

TEST_F(AtspiBridgeLive, JoinsTheAccessibilityBusAgainWhenItRestarts) {
  Desktop desktop;
  BusDaemon first;
  ASSERT_FALSE(first.address().empty());
  desktop.set_a11y_address(first.address());
  AccessibilityBridge bridge;
  bridge.start();
  wait_for_bridge(bridge, [&] { return bridge.live(); });
  EXPECT_EQ(bridge.exports(), 1u);

  // The accessibility bus's daemon ends, and its launcher starts another.
  BusDaemon second;
  desktop.set_a11y_address(second.address());
  first.stop();
  wait_for_bridge(bridge, [&] { return bridge.exports() == 2 && bridge.live(); });
}

// Asking whether an assistive technology runs never starts the
// accessibility bus launcher (which would start the accessibility bus and
// the registry on a desktop that had none); a launcher that starts later,
// accessibility already on, is asked then.
TEST_F(AtspiBridgeLive, StartsNoLauncherAndAsksOneThatStartsLater) {
  Desktop desktop(false);
  CallWatch calls(desktop, "org.a11y.Bus");
  AccessibilityBridge bridge;
  bridge.start();
  calls.wait_for("GetAll");  // asked while no launcher runs
  EXPECT_FALSE(bridge.live());
  desktop.start_launcher();
  wait_for_bridge(bridge, [&] { return bridge.live(); });
}

}  // namespace
}  // namespace orvane
