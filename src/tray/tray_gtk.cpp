// The tray through GTK 3 and AppIndicator, both opened at run time: the
// launcher has no link-time dependency on them and simply runs without a
// tray when they are missing or GTK cannot reach a display.
#include <unistd.h>

// The headers give the functions' types only: every call goes through the
// table below. GTK's deprecated calls (the XEmbed status icon, its menu's
// placement, the image menu item) are the ones AppIndicator's own fallback
// uses too.
#define GDK_DISABLE_DEPRECATION_WARNINGS
#include <atk-bridge.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/display_lost.h"
#include "base/dynamic_library.h"
#include "base/session_bus.h"
#include "base/thread_reserve.h"
#include "tray/menu_events.h"
#include "tray/tray.h"
#include "tray/tray_files.h"

namespace orvane {

namespace {

// GLib's GPollFD is poll(2)'s pollfd on Unix: the loop's list is handed over as it is.
static_assert(sizeof(GPollFD) == sizeof(pollfd) && offsetof(GPollFD, fd) == offsetof(pollfd, fd) &&
              offsetof(GPollFD, events) == offsetof(pollfd, events) &&
              offsetof(GPollFD, revents) == offsetof(pollfd, revents));

constexpr int kDBusDefaultTimeout = -1;

// GLib's and GTK's cast and type macros call into the libraries, which the
// launcher does not link: plain casts instead, to what the object is.
template <typename To, typename From>
To* as(From* object) {
  return reinterpret_cast<To*>(object);
}
const GVariantType* variant_type(const char* type) { return reinterpret_cast<const GVariantType*>(type); }
constexpr auto kNoFlags = static_cast<GConnectFlags>(0);

constexpr const char* kIndicatorId = "orvane-studio-launcher";
constexpr const char* kTrayKey = "orvane-tray";
// Menu icons are 16 px on the screen; the picture is made at twice that,
// so a host drawing its menu at 2x shows it sharp (and scales it down at 1x).
constexpr int kMenuIconPixels = 32;
// The XEmbed icon's own window is titled apart from the launcher's window,
// so that tools that find a window by its title find the launcher's.
constexpr const char* kIconWindowTitle = "Orvane Studio: notification area icon";
constexpr int kTrayIconSize = 256;

// The functions the tray calls, typed by their declarations: GLib, GIO,
// GObject, GdkPixbuf, GDK, GTK and AppIndicator (Ayatana's, or the classic
// libappindicator3's: the same functions).
// clang-format off
#define ORVANE_TRAY_FUNCTIONS(X)                                                                                 \
  X(g_error_free) X(g_get_prgname) X(g_set_prgname) X(g_log_set_writer_func) X(g_log_writer_default)              \
  X(g_main_context_default) X(g_main_context_acquire) X(g_main_context_release) X(g_main_context_prepare)        \
  X(g_main_context_query) X(g_main_context_check) X(g_main_context_dispatch) X(g_variant_new)                     \
  X(g_variant_get_child_value) X(g_variant_get_variant) X(g_variant_is_of_type) X(g_variant_get_boolean)          \
  X(g_variant_unref)                                                                                             \
  X(g_bus_get_sync) X(g_dbus_connection_set_exit_on_close) X(g_bus_watch_name_on_connection) X(g_bus_unwatch_name) \
  X(g_dbus_connection_signal_subscribe) X(g_dbus_connection_signal_unsubscribe) X(g_dbus_connection_call)        \
  X(g_dbus_connection_call_finish)                                                                               \
  X(g_object_ref_sink) X(g_object_unref) X(g_signal_connect_data) X(g_object_new) X(g_object_set_data)            \
  X(g_object_get_data) X(g_type_query) X(g_type_register_static_simple) X(g_type_check_instance_is_a)            \
  X(gdk_pixbuf_new_from_data) X(gdk_pixbuf_copy) X(gdk_pixbuf_get_pixels) X(gdk_pixbuf_get_rowstride)             \
  X(gdk_pixbuf_get_n_channels) X(gdk_pixbuf_get_width) X(gdk_pixbuf_get_height) X(gdk_pixbuf_scale_simple)        \
  X(gdk_display_get_default) X(gdk_x11_display_get_type)                                                         \
  X(gtk_disable_setlocale) X(gtk_init_check) X(gtk_menu_new) X(gtk_menu_item_new_with_label)                      \
  X(gtk_image_menu_item_new_with_label) X(gtk_image_menu_item_set_image)                                         \
  X(gtk_image_menu_item_set_always_show_image) X(gtk_image_new_from_pixbuf) X(gtk_image_new_from_gicon)           \
  X(gtk_separator_menu_item_new) X(gtk_menu_shell_append) X(gtk_widget_show) X(gtk_widget_destroy)                \
  X(gtk_status_icon_new_from_pixbuf) X(gtk_status_icon_set_title) X(gtk_status_icon_set_tooltip_text)             \
  X(gtk_status_icon_set_visible) X(gtk_status_icon_is_embedded) X(gtk_status_icon_position_menu) X(gtk_menu_popup) \
  X(gtk_get_current_event_time)                                                                                  \
  X(app_indicator_get_type) X(app_indicator_set_status) X(app_indicator_set_title) X(app_indicator_set_menu)
// clang-format on

struct GtkApi {
// (A member's name cannot be put in parentheses.)
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ORVANE_TRAY_MEMBER(name) decltype(&::name) name = nullptr;
  ORVANE_TRAY_FUNCTIONS(ORVANE_TRAY_MEMBER)
  // GTK's accessibility bridge (libatk-bridge-2.0, which GTK links on X11):
  // null when missing, and the menu is then not read.
  ORVANE_TRAY_MEMBER(atk_bridge_adaptor_init)
#undef ORVANE_TRAY_MEMBER
};

// Opens the libraries and resolves every symbol, or reports failure. The
// libraries stay loaded for the life of the process: GTK cannot be unloaded.
bool load_api(GtkApi& api) {
  // AppIndicator brings GTK and everything below it along; their symbols
  // are looked up through it.
  void* indicator = open_library("libayatana-appindicator3.so.1");
  if (!indicator) indicator = open_library("libappindicator3.so.1");
  if (!indicator) return false;
  bool ok = true;
#define ORVANE_RESOLVE(name) ok &= resolve(indicator, #name, api.name);
  ORVANE_TRAY_FUNCTIONS(ORVANE_RESOLVE)
#undef ORVANE_RESOLVE
  resolve(indicator, "atk_bridge_adaptor_init", api.atk_bridge_adaptor_init);
  return ok;
}

// GDK on Wayland ends the process with a message of its own when it is the
// first to find the display gone ("Error reading events from display: …",
// "Error flushing display: …"); the launcher's own way out is taken instead,
// which also removes the tray's files. Every other message goes to GLib's
// default writer.
std::string_view log_field(const GLogField* fields, std::size_t count, std::string_view key) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!fields[i].key || key != fields[i].key || !fields[i].value) continue;
    const char* value = static_cast<const char*>(fields[i].value);
    return fields[i].length < 0 ? std::string_view(value)
                                : std::string_view(value, static_cast<std::size_t>(fields[i].length));
  }
  return {};
}

GLogWriterOutput write_log(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer default_writer) {
  const std::string_view message = log_field(fields, count, "MESSAGE");
  if (log_field(fields, count, "GLIB_DOMAIN") == "Gdk" && message.starts_with("Error") &&
      message.find("display") != std::string_view::npos)
    end_for_lost_display(&remove_tray_files);
  return reinterpret_cast<GLogWriterFunc>(default_writer)(level, fields, count, nullptr);
}

// GTK state for the process: loaded once, initialised once, on the GUI
// thread (the one that creates the tray and pumps its events).
struct GtkState {
  bool attempted = false;
  bool ready = false;
  GtkApi api{};
  // One turn of GLib's default main context, split around the loop's wait.
  int wait_priority = 0;
  std::size_t wait_first = 0;       // where GLib's entries start in the loop's list
  int wait_count = 0;               // how many GLib asked for
  bool waiting = false;             // the context is acquired and prepared
  bool clicked = false;             // a menu item was activated since the last wait
  bool icon_changed = false;        // the icon may have come or gone since the last wait
  bool shown_to_readers = false;    // GTK's accessibility bridge was started
  GMainContext* context = nullptr;  // GLib's default context, which GTK runs on
  // The StatusNotifier watcher as the tray follows it (see HostWatch below).
  struct {
    GDBusConnection* bus = nullptr;  // set while a watch runs
    unsigned name_watch = 0;
    unsigned signals = 0;         // the watcher's host signals, from its current owner
    std::uintptr_t question = 0;  // the newest host question; older answers are stale
    bool host = false;            // the watcher says a host shows its items
  } hosts;
};

GtkState& gtk_state() {
  static GtkState state;
  return state;
}

// "NO_AT_BRIDGE=1", put in the environment before any thread starts
// (hold_back_toolkit_bridge). putenv keeps this very string, so its value
// can turn to "0" later by one store into memory of ours, while other
// threads may be reading the environment: its table never changes.
char no_at_bridge_entry[] = "NO_AT_BRIDGE=1";
bool bridge_held_back = false;

// From here on GTK's bridge may start (a value other than "1" does not hold
// it back), and programs the launcher starts inherit a value that holds
// back nothing.
void release_toolkit_bridge() {
  if (!bridge_held_back) return;
  std::atomic_ref<char>(no_at_bridge_entry[sizeof no_at_bridge_entry - 2]).store('0', std::memory_order_relaxed);
}

const GtkApi* ready_api() {
  GtkState& state = gtk_state();
  if (!state.attempted) {
    state.attempted = true;
    // GLib ends the process when it cannot start a thread of its own; the
    // reserve (base/thread_reserve.h) serves those the limit refuses.
    if (fill_thread_reserve() && load_api(state.api)) {
      // GTK would otherwise switch the whole process to the user's locale,
      // changing how every printf and strtod in the launcher treats numbers.
      state.api.gtk_disable_setlocale();
      state.api.g_log_set_writer_func(&write_log, reinterpret_cast<void*>(state.api.g_log_writer_default), nullptr);
      // The class name of the toolkit's windows (the XEmbed icon, the menu).
      if (!state.api.g_get_prgname()) state.api.g_set_prgname(kIndicatorId);
      state.ready = state.api.gtk_init_check(nullptr, nullptr) != 0;
      state.context = state.api.g_main_context_default();
    }
    release_toolkit_bridge();
  }
  return state.ready ? &state.api : nullptr;
}

bool valid_image(const RgbaImage& image) {
  constexpr std::uint32_t kMaxSide = 16384;  // also keeps every int computation below in range
  return image.width > 0 && image.height > 0 && image.width <= kMaxSide && image.height <= kMaxSide &&
         image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4;
}

// A new pixbuf (one reference, ours) with the picture scaled to fit a
// side x side square with its proportions kept; null on failure. The
// scaling reads the decoded pixels in place, through a pixbuf that only
// views them; a picture small enough already is copied once.
GdkPixbuf* scaled_pixbuf(const GtkApi& api, const RgbaImage& image, int side) {
  if (!valid_image(image)) return nullptr;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  GdkPixbuf* view = api.gdk_pixbuf_new_from_data(image.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, width, height,
                                                 width * 4, nullptr, nullptr);
  if (!view) return nullptr;
  GdkPixbuf* result = nullptr;
  if (width <= side && height <= side) {
    result = api.gdk_pixbuf_copy(view);
  } else {
    const int longest = std::max(width, height);
    const int scaled_w = std::max(1, (width * side + longest / 2) / longest);
    const int scaled_h = std::max(1, (height * side + longest / 2) / longest);
    result = api.gdk_pixbuf_scale_simple(view, scaled_w, scaled_h, GDK_INTERP_BILINEAR);
  }
  api.g_object_unref(view);
  return result;
}

// The pixels of a pixbuf with alpha, tightly packed.
std::vector<std::uint8_t> packed_pixels(const GtkApi& api, GdkPixbuf* pixbuf) {
  const int width = api.gdk_pixbuf_get_width(pixbuf);
  const int height = api.gdk_pixbuf_get_height(pixbuf);
  if (api.gdk_pixbuf_get_n_channels(pixbuf) != 4 || width <= 0 || height <= 0) return {};
  const unsigned char* source = api.gdk_pixbuf_get_pixels(pixbuf);
  const int stride = api.gdk_pixbuf_get_rowstride(pixbuf);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> pixels(row_bytes * height);
  for (int y = 0; y < height; ++y)
    std::memcpy(pixels.data() + y * row_bytes, source + static_cast<std::size_t>(y) * stride, row_bytes);
  return pixels;
}

void on_item_activate(void* /*menu_item*/, void* item_id) {
  push_menu_event(*static_cast<const std::string*>(item_id));
  gtk_state().clicked = true;
}

void free_item_id(gpointer item_id, GClosure* /*closure*/) { delete static_cast<std::string*>(item_id); }

// Who draws a menu: a notification host, from what the dbusmenu exporter
// sends it, or GTK in this process (the XEmbed icon's menu).
enum class MenuFor { Host, Ourselves };

GtkWidget* build_item(const GtkApi& api, const TrayMenuItem& item, MenuFor drawn_by) {
  if (item.kind == TrayMenuItem::Kind::Separator) return api.gtk_separator_menu_item_new();
  GdkPixbuf* icon = nullptr;
  if (item.kind == TrayMenuItem::Kind::WithIcon && item.icon) icon = scaled_pixbuf(api, *item.icon, kMenuIconPixels);
  if (!icon) return api.gtk_menu_item_new_with_label(item.text.c_str());

  // An image menu item that always shows its image is what the dbusmenu
  // exporter turns into icon-data; a box with an image would stay text only.
  // The exporter sends a picture image as it is (32 px); GTK draws a
  // picture given as an icon at the menu's size times the screen's scale.
  GtkWidget* widget = api.gtk_image_menu_item_new_with_label(item.text.c_str());
  GtkWidget* image = nullptr;
  if (widget)
    image = drawn_by == MenuFor::Host ? api.gtk_image_new_from_pixbuf(icon)
                                      : api.gtk_image_new_from_gicon(as<GIcon>(icon), GTK_ICON_SIZE_MENU);
  api.g_object_unref(icon);
  if (image) {
    api.gtk_image_menu_item_set_image(as<GtkImageMenuItem>(widget), image);
    api.gtk_image_menu_item_set_always_show_image(as<GtkImageMenuItem>(widget), TRUE);
    api.gtk_widget_show(image);
  }
  return widget;
}

// The shared session-bus connection AppIndicator will use (a reference of
// ours), or null when the bus cannot be reached. Only called when the bus's
// address is known, so GLib never autolaunches one.
GDBusConnection* open_session_bus(const GtkApi& api) {
  GError* error = nullptr;
  GDBusConnection* bus = api.g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (error) api.g_error_free(error);
  // GLib ends the process when the session bus goes away; losing the tray
  // is no reason to lose the launcher.
  if (bus) api.g_dbus_connection_set_exit_on_close(bus, FALSE);
  return bus;
}

// --- Notification hosts -------------------------------------------------------
// A StatusNotifier item is seen only while a host (a panel's tray) is
// registered with the watcher; the watcher itself may outlive every host
// (a panel that crashed) or be missing altogether (GNOME without its
// extension). The watcher's name, its IsStatusNotifierHostRegistered
// property and its host signals are followed for the tray's whole life.

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";

void note_icon_change() { gtk_state().icon_changed = true; }

void set_host(bool present) {
  auto& hosts = gtk_state().hosts;
  if (hosts.host != present) note_icon_change();
  hosts.host = present;
}

// The answer to the newest host question; a watcher that cannot say is
// taken as one with no host, so the window is never hidden on a guess.
void on_host_answer(GObject* connection, GAsyncResult* result, gpointer question) {
  const GtkApi& api = gtk_state().api;
  GError* error = nullptr;
  GVariant* reply = api.g_dbus_connection_call_finish(as<GDBusConnection>(connection), result, &error);
  if (error) api.g_error_free(error);
  bool present = false;
  if (reply) {
    GVariant* boxed = api.g_variant_get_child_value(reply, 0);
    GVariant* value = api.g_variant_get_variant(boxed);
    present = api.g_variant_is_of_type(value, variant_type("b")) && api.g_variant_get_boolean(value);
    api.g_variant_unref(value);
    api.g_variant_unref(boxed);
    api.g_variant_unref(reply);
  }
  auto& hosts = gtk_state().hosts;
  if (hosts.bus && reinterpret_cast<std::uintptr_t>(question) == hosts.question) set_host(present);
}

// Asks the watcher whether any host is registered (a host leaving does not
// mean none is left); only the newest answer counts.
void ask_for_hosts(const char* owner) {
  GtkState& state = gtk_state();
  const std::uintptr_t question = ++state.hosts.question;
  state.api.g_dbus_connection_call(state.hosts.bus, owner, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
                                   state.api.g_variant_new("(ss)", kWatcherInterface, "IsStatusNotifierHostRegistered"),
                                   variant_type("(v)"), G_DBUS_CALL_FLAGS_NONE, kDBusDefaultTimeout, nullptr,
                                   &on_host_answer, reinterpret_cast<void*>(question));
}

void on_host_signal(GDBusConnection* /*connection*/, const char* sender, const char* /*path*/,
                    const char* /*interface*/, const char* signal, GVariant* /*parameters*/, gpointer /*data*/) {
  const std::string_view name = signal ? signal : "";
  if (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered") ask_for_hosts(sender);
}

void stop_host_signals() {
  auto& hosts = gtk_state().hosts;
  if (hosts.signals) gtk_state().api.g_dbus_connection_signal_unsubscribe(hosts.bus, hosts.signals);
  hosts.signals = 0;
  ++hosts.question;  // answers on their way are about a watcher that is gone
}

void on_watcher_appeared(GDBusConnection* connection, const char* /*name*/, const char* owner, gpointer /*data*/) {
  stop_host_signals();
  // Signals from this owner only: another program cannot fake a host.
  gtk_state().hosts.signals = gtk_state().api.g_dbus_connection_signal_subscribe(
      connection, owner, kWatcherInterface, nullptr, kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &on_host_signal,
      nullptr, nullptr);
  ask_for_hosts(owner);
}

void on_watcher_vanished(GDBusConnection* /*connection*/, const char* /*name*/, gpointer /*data*/) {
  stop_host_signals();
  set_host(false);
}

void start_host_watch(GDBusConnection* bus) {
  GtkState& state = gtk_state();
  state.hosts.bus = bus;
  state.hosts.name_watch = state.api.g_bus_watch_name_on_connection(
      bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &on_watcher_appeared, &on_watcher_vanished, nullptr, nullptr);
}

void stop_host_watch() {
  GtkState& state = gtk_state();
  if (!state.hosts.bus) return;
  if (state.hosts.name_watch) state.api.g_bus_unwatch_name(state.hosts.name_watch);
  state.hosts.name_watch = 0;
  stop_host_signals();
  state.hosts.host = false;
  state.hosts.bus = nullptr;
}

// Whether GTK talks to an X11 display: only there can an XEmbed tray take
// an icon (GTK's status icon on Wayland has no window to embed, and GTK
// complains about it).
bool on_x11(const GtkApi& api) {
  GdkDisplay* gdk_display = api.gdk_display_get_default();
  return gdk_display && api.g_type_check_instance_is_a(as<GTypeInstance>(gdk_display), api.gdk_x11_display_get_type());
}

void on_embedded_changed(void* /*icon*/, void* /*property*/, void* /*data*/) { note_icon_change(); }

void pop_up_menu(GtkStatusIcon* icon, unsigned button, std::uint32_t time, void* menu) {
  const GtkApi& api = gtk_state().api;
  api.gtk_menu_popup(static_cast<GtkMenu*>(menu), nullptr, nullptr, api.gtk_status_icon_position_menu, icon, button,
                     time);
}

// Either click on the icon opens the menu, as AppIndicator's own fallback does.
void on_icon_activate(GtkStatusIcon* icon, void* menu) {
  pop_up_menu(icon, 1, gtk_state().api.gtk_get_current_event_time(), menu);
}
void on_icon_popup_menu(GtkStatusIcon* icon, unsigned button, std::uint32_t time, void* menu) {
  pop_up_menu(icon, button, time, menu);
}

class GtkTrayIcon final : public TrayIcon {
 public:
  // Takes over the bus (may be null), the menus (the host's is null
  // without a bus) and the icon's pixbuf.
  GtkTrayIcon(const GtkApi& api, GDBusConnection* bus, GtkWidget* host_menu, GtkWidget* menu, GdkPixbuf* icon,
              std::string tooltip)
      : api_(api), bus_(bus), host_menu_(host_menu), menu_(menu), icon_(icon), tooltip_(std::move(tooltip)) {}
  GtkTrayIcon(const GtkTrayIcon&) = delete;
  GtkTrayIcon& operator=(const GtkTrayIcon&) = delete;

  // The item on the session bus, for a StatusNotifier host; with no
  // watcher it falls back to the XEmbed icon below by itself.
  bool attach_indicator(const char* icon_path) {
    // An absolute path is taken as the icon file itself.
    indicator_ = static_cast<AppIndicator*>(api_.g_object_new(indicator_type(api_), "id", kIndicatorId, "category",
                                                              "ApplicationStatus", "icon-name", icon_path, nullptr));
    if (!indicator_) return false;
    api_.g_object_set_data(as<GObject>(indicator_), kTrayKey, this);
    api_.g_signal_connect_data(indicator_, "connection-changed", reinterpret_cast<GCallback>(&on_connection_changed),
                               this, nullptr, kNoFlags);
    start_host_watch(bus_);
    api_.app_indicator_set_title(indicator_, tooltip_.c_str());
    api_.app_indicator_set_menu(indicator_, as<GtkMenu>(host_menu_));
    api_.app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return true;
  }

  // No session bus: the XEmbed icon straight away, which needs no bus.
  bool attach_status_icon() {
    status_icon_ = new_status_icon();
    return status_icon_ != nullptr;
  }

  // An XEmbed icon (a new reference) with the tooltip, opening the menu.
  GtkStatusIcon* new_status_icon() {
    // Shown from its creation on and never shown again: GTK shows the
    // icon's window a second time for gtk_status_icon_set_name or for
    // set_visible after a hidden start, and GDK then miscounts its frozen
    // updates once a tray maps the icon ("gdk_window_thaw_toplevel_updates:
    // assertion … failed"). Its class name, which trays sort by, is the
    // program name set before GTK started.
    GtkStatusIcon* icon = api_.gtk_status_icon_new_from_pixbuf(icon_);
    if (!icon) return nullptr;
    api_.gtk_status_icon_set_title(icon, kIconWindowTitle);
    api_.gtk_status_icon_set_tooltip_text(icon, tooltip_.c_str());
    api_.g_signal_connect_data(icon, "activate", reinterpret_cast<GCallback>(&on_icon_activate), menu_, nullptr,
                               kNoFlags);
    api_.g_signal_connect_data(icon, "popup-menu", reinterpret_cast<GCallback>(&on_icon_popup_menu), menu_, nullptr,
                               kNoFlags);
    api_.g_signal_connect_data(icon, "notify::embedded", reinterpret_cast<GCallback>(&on_embedded_changed), nullptr,
                               nullptr, kNoFlags);
    return icon;
  }

  // Seen when the item is registered with a watcher that has a host, or
  // when an XEmbed icon sits in a tray.
  bool icon_shown() const override {
    if (item_registered_ && gtk_state().hosts.host) return true;
    for (GtkStatusIcon* icon : {status_icon_, fallback_icon_})
      if (icon && api_.gtk_status_icon_is_embedded(icon)) return true;
    return false;
  }

  ~GtkTrayIcon() override {
    // The indicator first: it withdraws the icon (its XEmbed one too) and
    // drops its hold on the menu. Destroying the menu then frees the items'
    // identifiers.
    stop_host_watch();
    if (indicator_) api_.g_object_unref(indicator_);
    if (status_icon_) {
      api_.gtk_status_icon_set_visible(status_icon_, FALSE);
      api_.g_object_unref(status_icon_);
    }
    for (GtkWidget* menu : {host_menu_, menu_}) {
      if (!menu) continue;
      api_.gtk_widget_destroy(menu);
      api_.g_object_unref(menu);
    }
    if (bus_) api_.g_object_unref(bus_);
    api_.g_object_unref(icon_);
    remove_tray_files();
  }

 private:
  // AppIndicator's own XEmbed fallback sets no tooltip, and the library has
  // no call for one. Its class lets a subclass make the fallback icon
  // instead: ours is the same icon as without a bus, tooltip included. The
  // plain AppIndicator (no tooltip) is used should the library's class not
  // have the size its header gives it.
  static GType indicator_type(const GtkApi& api) {
    static const GType type = [&api] {
      const GType parent = api.app_indicator_get_type();
      GTypeQuery indicator{};
      api.g_type_query(parent, &indicator);
      if (indicator.class_size != sizeof(AppIndicatorClass)) return parent;
      const GType subclass =
          api.g_type_register_static_simple(parent, "OrvaneTrayIndicator", indicator.class_size, &init_class,
                                            indicator.instance_size, nullptr, static_cast<GTypeFlags>(0));
      return subclass ? subclass : parent;
    }();
    return type;
  }
  static void init_class(gpointer klass, gpointer /*data*/) {
    auto* indicator_class = static_cast<AppIndicatorClass*>(klass);
    indicator_class->fallback = &make_fallback_icon;
    indicator_class->unfallback = &drop_fallback_icon;
  }
  static GtkTrayIcon* of(AppIndicator* indicator) {
    return static_cast<GtkTrayIcon*>(gtk_state().api.g_object_get_data(as<GObject>(indicator), kTrayKey));
  }
  // Only on X11, where a tray can take it; elsewhere there is simply no
  // fallback. The library keeps the reference until it hands it to
  // drop_fallback_icon, when a watcher appears or the indicator goes.
  static GtkStatusIcon* make_fallback_icon(AppIndicator* indicator) {
    GtkTrayIcon* tray = of(indicator);
    if (!tray || !on_x11(tray->api_)) return nullptr;
    tray->fallback_icon_ = tray->new_status_icon();
    note_icon_change();
    return tray->fallback_icon_;
  }
  static void drop_fallback_icon(AppIndicator* indicator, GtkStatusIcon* icon) {
    if (GtkTrayIcon* tray = of(indicator); tray && tray->fallback_icon_ == icon) tray->fallback_icon_ = nullptr;
    const GtkApi& api = gtk_state().api;
    api.gtk_status_icon_set_visible(icon, FALSE);
    api.g_object_unref(icon);
    note_icon_change();
  }
  // Registered with a watcher (true) or not, or no longer (false).
  static void on_connection_changed(AppIndicator* /*indicator*/, gboolean connected, void* tray) {
    static_cast<GtkTrayIcon*>(tray)->item_registered_ = connected != 0;
    note_icon_change();
  }

  const GtkApi& api_;
  GDBusConnection* bus_;
  GtkWidget* host_menu_;  // exported to notification hosts
  GtkWidget* menu_;       // drawn here, for the XEmbed icon
  GdkPixbuf* icon_;
  std::string tooltip_;
  AppIndicator* indicator_ = nullptr;
  GtkStatusIcon* status_icon_ = nullptr;    // ours, when there is no bus
  GtkStatusIcon* fallback_icon_ = nullptr;  // the indicator's, while it has fallen back
  bool item_registered_ = false;
};

// A menu of the items (a reference of ours, so it outlives whatever the
// indicator does with it), or null.
GtkWidget* build_menu(const GtkApi& api, const std::vector<TrayMenuItem>& items, MenuFor drawn_by) {
  GtkWidget* menu = api.gtk_menu_new();
  if (!menu) return nullptr;
  (api.g_object_ref_sink)(menu);  // (GLib's macro of the same name stays out)
  for (const TrayMenuItem& item : items) {
    GtkWidget* widget = build_item(api, item, drawn_by);
    if (!widget) continue;  // left out of the menu
    if (item.kind != TrayMenuItem::Kind::Separator) {
      // The identifier lives as long as the item's handler and is freed with it.
      api.g_signal_connect_data(widget, "activate", reinterpret_cast<GCallback>(&on_item_activate),
                                new std::string(item.id), &free_item_id, kNoFlags);
    }
    api.gtk_menu_shell_append(as<GtkMenuShell>(menu), widget);
    api.gtk_widget_show(widget);
  }
  return menu;
}

// Writes the app icon, as scaled for the tray, as a PNG in the private
// folder; the file's path, or nothing.
std::optional<std::string> write_tray_icon(const GtkApi& api, GdkPixbuf* pixbuf) {
  const int width = api.gdk_pixbuf_get_width(pixbuf);
  const int height = api.gdk_pixbuf_get_height(pixbuf);
  const std::vector<std::uint8_t> pixels = packed_pixels(api, pixbuf);
  if (pixels.empty()) return std::nullopt;
  return write_private_icon(pixels.data(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

}  // namespace

void hold_back_toolkit_bridge() {
  const char* value = std::getenv("NO_AT_BRIDGE");
  if (value && std::atoi(value) == 1) return;  // the user's own choice, kept for the whole run
  bridge_held_back = putenv(no_at_bridge_entry) == 0;
}

void show_tray_to_readers() {
  GtkState& state = gtk_state();
  if (!state.ready || state.shown_to_readers) return;
  state.shown_to_readers = true;
  release_toolkit_bridge();
  // On GTK's own thread and context, as GTK would have done as it started.
  if (state.api.atk_bridge_adaptor_init) state.api.atk_bridge_adaptor_init(nullptr, nullptr);
}

std::unique_ptr<TrayIcon> create_tray_icon(std::vector<TrayMenuItem> menu_items, const RgbaImage& icon,
                                           std::string_view tooltip) {
  // Without a known address GIO would autolaunch a session bus that
  // outlives the launcher: no bus is then asked for at all.
  const bool bus_known = session_bus_known(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"));
  const GtkApi* api = ready_api();
  if (!api) return nullptr;
  GDBusConnection* bus = bus_known ? open_session_bus(*api) : nullptr;
  // No bus: an XEmbed icon, which only an X11 display can have. It docks
  // into a tray that starts later too.
  if (!bus && !on_x11(*api)) return nullptr;
  GdkPixbuf* pixbuf = scaled_pixbuf(*api, icon, kTrayIconSize);
  GtkWidget* host_menu = pixbuf && bus ? build_menu(*api, menu_items, MenuFor::Host) : nullptr;
  GtkWidget* menu = pixbuf && (host_menu || !bus) ? build_menu(*api, menu_items, MenuFor::Ourselves) : nullptr;
  if (!menu) {
    if (host_menu) {
      api->gtk_widget_destroy(host_menu);
      api->g_object_unref(host_menu);
    }
    if (pixbuf) api->g_object_unref(pixbuf);
    if (bus) api->g_object_unref(bus);
    return nullptr;
  }
  // From here on the tray object releases everything, the files included.
  auto tray = std::make_unique<GtkTrayIcon>(*api, bus, host_menu, menu, pixbuf, std::string(tooltip));

  if (!bus) return tray->attach_status_icon() ? std::move(tray) : nullptr;
  // Desktop tray hosts take the icon as a file.
  const auto icon_path = write_tray_icon(*api, pixbuf);
  if (!icon_path || !tray->attach_indicator(icon_path->c_str())) return nullptr;
  return tray;
}

void prepare_tray_wait(std::vector<pollfd>& fds, int& timeout_ms) {
  GtkState& state = gtk_state();
  if (!state.ready || state.waiting) return;
  const GtkApi& api = state.api;
  if (!api.g_main_context_acquire(state.context)) return;  // the default context belongs to another thread
  state.waiting = true;
  // A source that is ready already (prepare returns true) needs no wait.
  if (api.g_main_context_prepare(state.context, &state.wait_priority)) timeout_ms = 0;
  state.wait_first = fds.size();
  int glib_timeout = -1;
  int needed = 0;
  for (;;) {
    const int room = static_cast<int>(fds.size() - state.wait_first);
    needed = api.g_main_context_query(state.context, state.wait_priority, &glib_timeout,
                                      reinterpret_cast<GPollFD*>(fds.data() + state.wait_first), room);
    if (needed <= room) break;
    fds.resize(state.wait_first + static_cast<std::size_t>(needed));
  }
  fds.resize(state.wait_first + static_cast<std::size_t>(needed));
  state.wait_count = needed;
  if (glib_timeout >= 0 && (timeout_ms < 0 || glib_timeout < timeout_ms)) timeout_ms = glib_timeout;
}

bool finish_tray_wait(std::span<pollfd> fds) {
  GtkState& state = gtk_state();
  if (!state.waiting) return false;
  const GtkApi& api = state.api;
  state.waiting = false;
  const bool complete = fds.size() >= state.wait_first + static_cast<std::size_t>(state.wait_count);
  if (complete && api.g_main_context_check(state.context, state.wait_priority,
                                           reinterpret_cast<GPollFD*>(fds.data() + state.wait_first), state.wait_count))
    api.g_main_context_dispatch(state.context);
  api.g_main_context_release(state.context);
  // Room that threads run from the reserve left when they ended is taken back.
  refill_thread_reserve();
  const bool icon_changed = std::exchange(state.icon_changed, false);
  return std::exchange(state.clicked, false) || icon_changed;
}

}  // namespace orvane
