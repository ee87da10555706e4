// The tray through GTK 3 and AppIndicator, both opened at run time: the
// launcher has no link-time dependency on them and simply runs without a
// tray when they are missing or GTK cannot reach a display.
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// The handful of GLib / GTK / AppIndicator types we touch, all opaque.
struct GErrorRecord;
struct GtkWidgetHandle;
struct GdkPixbufHandle;
struct AppIndicatorHandle;
struct GMainContextHandle;
// GLib's GLogField.
struct LogField {
  const char* key;
  const void* value;
  std::ptrdiff_t length;  // -1: a NUL-terminated string
};
struct GtkStatusIconHandle;
struct GVariantHandle;

using GType = unsigned long;
struct GTypeQueryRecord {
  GType type;
  const char* type_name;
  unsigned class_size;
  unsigned instance_size;
};
using GClassInitFunc = void (*)(void* klass, void* data);
using GInstanceInitFunc = void (*)(void* instance, void* klass);
using MenuPositionFunc = void (*)(GtkWidgetHandle*, int*, int*, int*, void*);

using gboolean = int;
using GCallback = void (*)();
using GClosureNotify = void (*)(void* data, void* closure);
using GDestroyNotify = void (*)(void* data);
using NameAppearedFn = void (*)(void* connection, const char* name, const char* owner, void* data);
using NameVanishedFn = void (*)(void* connection, const char* name, void* data);
using DBusSignalFn = void (*)(void* connection, const char* sender, const char* path, const char* interface,
                              const char* signal, GVariantHandle* parameters, void* data);
using AsyncReadyFn = void (*)(void* source, void* result, void* data);

// Values of the C enums we pass.
constexpr int kGBusTypeSession = 2;
constexpr int kGdkColorspaceRgb = 0;
constexpr int kGdkInterpBilinear = 2;
constexpr GType kGTypeObject = 20 << 2;  // G_TYPE_OBJECT
constexpr int kAppIndicatorStatusActive = 1;
constexpr int kGBusNameWatcherFlagsNone = 0;
constexpr int kGDBusSignalFlagsNone = 0;
constexpr int kGDBusCallFlagsNone = 0;
constexpr int kDBusDefaultTimeout = -1;

constexpr const char* kIndicatorId = "orvane-studio-launcher";
constexpr const char* kTrayKey = "orvane-tray";
// Menu icons are 16 px on the screen; the picture is made at twice that,
// so a host drawing its menu at 2x shows it sharp (and scales it down at 1x).
constexpr int kMenuIconPixels = 32;
// The XEmbed icon's own window is titled apart from the launcher's window,
// so that tools that find a window by its title find the launcher's.
constexpr const char* kIconWindowTitle = "Orvane Studio: notification area icon";
constexpr int kGtkIconSizeMenu = 1;  // GTK_ICON_SIZE_MENU
constexpr int kTrayIconSize = 256;

struct GtkApi {
  // libglib-2.0 and libgio-2.0
  void (*g_error_free)(GErrorRecord*);
  const char* (*g_get_prgname)();
  void (*g_set_prgname)(const char*);
  void (*g_log_set_writer_func)(int (*)(int, const LogField*, std::size_t, void*), void*, void (*)(void*));
  int (*g_log_writer_default)(int, const LogField*, std::size_t, void*);
  GMainContextHandle* (*g_main_context_default)();
  gboolean (*g_main_context_acquire)(GMainContextHandle*);
  void (*g_main_context_release)(GMainContextHandle*);
  gboolean (*g_main_context_prepare)(GMainContextHandle*, int*);
  int (*g_main_context_query)(GMainContextHandle*, int, int*, pollfd*, int);
  gboolean (*g_main_context_check)(GMainContextHandle*, int, pollfd*, int);
  void (*g_main_context_dispatch)(GMainContextHandle*);
  void* (*g_bus_get_sync)(int, void*, GErrorRecord**);
  void (*g_dbus_connection_set_exit_on_close)(void*, gboolean);
  unsigned (*g_bus_watch_name_on_connection)(void*, const char*, int, NameAppearedFn, NameVanishedFn, void*,
                                             GDestroyNotify);
  void (*g_bus_unwatch_name)(unsigned);
  unsigned (*g_dbus_connection_signal_subscribe)(void*, const char*, const char*, const char*, const char*, const char*,
                                                 int, DBusSignalFn, void*, GDestroyNotify);
  void (*g_dbus_connection_signal_unsubscribe)(void*, unsigned);
  void (*g_dbus_connection_call)(void*, const char*, const char*, const char*, const char*, GVariantHandle*,
                                 const char* reply_type, int, int, void*, AsyncReadyFn, void*);
  GVariantHandle* (*g_dbus_connection_call_finish)(void*, void*, GErrorRecord**);
  GVariantHandle* (*g_variant_new)(const char*, ...);
  GVariantHandle* (*g_variant_get_child_value)(GVariantHandle*, std::size_t);
  GVariantHandle* (*g_variant_get_variant)(GVariantHandle*);
  gboolean (*g_variant_is_of_type)(GVariantHandle*, const char*);
  gboolean (*g_variant_get_boolean)(GVariantHandle*);
  void (*g_variant_unref)(GVariantHandle*);
  // libgobject-2.0
  void* (*g_object_ref_sink)(void*);
  void (*g_object_unref)(void*);
  unsigned long (*g_signal_connect_data)(void*, const char*, GCallback, void*, GClosureNotify, int);
  void* (*g_object_new)(GType, const char*, ...);
  void (*g_object_set_data)(void*, const char*, void*);
  void* (*g_object_get_data)(void*, const char*);
  void (*g_type_query)(GType, GTypeQueryRecord*);
  GType (*g_type_register_static_simple)(GType, const char*, unsigned, GClassInitFunc, unsigned, GInstanceInitFunc,
                                         int);
  // libgdk_pixbuf-2.0
  GdkPixbufHandle* (*gdk_pixbuf_new_from_data)(const unsigned char*, int, gboolean, int, int, int, int, void*, void*);
  GdkPixbufHandle* (*gdk_pixbuf_copy)(GdkPixbufHandle*);
  unsigned char* (*gdk_pixbuf_get_pixels)(GdkPixbufHandle*);
  int (*gdk_pixbuf_get_rowstride)(GdkPixbufHandle*);
  int (*gdk_pixbuf_get_n_channels)(GdkPixbufHandle*);
  int (*gdk_pixbuf_get_width)(GdkPixbufHandle*);
  int (*gdk_pixbuf_get_height)(GdkPixbufHandle*);
  GdkPixbufHandle* (*gdk_pixbuf_scale_simple)(GdkPixbufHandle*, int, int, int);
  // libgtk-3
  void (*gtk_disable_setlocale)();
  gboolean (*gtk_init_check)(int*, char***);
  GtkWidgetHandle* (*gtk_menu_new)();
  GtkWidgetHandle* (*gtk_menu_item_new_with_label)(const char*);
  GtkWidgetHandle* (*gtk_image_menu_item_new_with_label)(const char*);
  void (*gtk_image_menu_item_set_image)(GtkWidgetHandle*, GtkWidgetHandle*);
  void (*gtk_image_menu_item_set_always_show_image)(GtkWidgetHandle*, gboolean);
  GtkWidgetHandle* (*gtk_image_new_from_pixbuf)(GdkPixbufHandle*);
  GtkWidgetHandle* (*gtk_image_new_from_gicon)(void*, int);
  GtkWidgetHandle* (*gtk_separator_menu_item_new)();
  void (*gtk_menu_shell_append)(GtkWidgetHandle*, GtkWidgetHandle*);
  void (*gtk_widget_show)(GtkWidgetHandle*);
  void (*gtk_widget_destroy)(GtkWidgetHandle*);
  GtkStatusIconHandle* (*gtk_status_icon_new_from_pixbuf)(GdkPixbufHandle*);
  void (*gtk_status_icon_set_title)(GtkStatusIconHandle*, const char*);
  void (*gtk_status_icon_set_tooltip_text)(GtkStatusIconHandle*, const char*);
  void (*gtk_status_icon_set_visible)(GtkStatusIconHandle*, gboolean);
  gboolean (*gtk_status_icon_is_embedded)(GtkStatusIconHandle*);
  void (*gtk_status_icon_position_menu)(GtkWidgetHandle*, int*, int*, int*, void*);
  void (*gtk_menu_popup)(GtkWidgetHandle*, GtkWidgetHandle*, GtkWidgetHandle*, MenuPositionFunc, void*, unsigned,
                         std::uint32_t);
  std::uint32_t (*gtk_get_current_event_time)();
  void* (*gdk_display_get_default)();
  GType (*gdk_x11_display_get_type)();
  gboolean (*g_type_check_instance_is_a)(void*, GType);
  // libayatana-appindicator3 (or the classic libappindicator3)
  GType (*app_indicator_get_type)();
  void (*app_indicator_set_status)(AppIndicatorHandle*, int);
  void (*app_indicator_set_title)(AppIndicatorHandle*, const char*);
  void (*app_indicator_set_menu)(AppIndicatorHandle*, GtkWidgetHandle*);
  // libatk-bridge-2.0, which GTK itself links: null when missing (the menu
  // is then not read)
  int (*atk_bridge_adaptor_init)(int*, char***);
};

// Opens the libraries and resolves every symbol, or reports failure. The
// libraries stay loaded for the life of the process: GTK cannot be unloaded.
bool load_api(GtkApi& api) {
  void* glib = open_library("libglib-2.0.so.0");
  void* gobject = open_library("libgobject-2.0.so.0");
  void* gio = open_library("libgio-2.0.so.0");
  void* pixbuf = open_library("libgdk_pixbuf-2.0.so.0");
  void* gdk = open_library("libgdk-3.so.0");
  void* gtk = open_library("libgtk-3.so.0");
  if (!glib || !gobject || !gio || !pixbuf || !gdk || !gtk) return false;
  void* indicator = open_library("libayatana-appindicator3.so.1");
  if (!indicator) indicator = open_library("libappindicator3.so.1");
  if (!indicator) return false;

  bool ok = true;
  ok &= resolve(glib, "g_error_free", api.g_error_free);
  ok &= resolve(glib, "g_get_prgname", api.g_get_prgname);
  ok &= resolve(glib, "g_set_prgname", api.g_set_prgname);
  ok &= resolve(glib, "g_log_set_writer_func", api.g_log_set_writer_func);
  ok &= resolve(glib, "g_log_writer_default", api.g_log_writer_default);
  // GLib's GPollFD has the layout of poll(2)'s pollfd on Unix.
  ok &= resolve(glib, "g_main_context_default", api.g_main_context_default);
  ok &= resolve(glib, "g_main_context_acquire", api.g_main_context_acquire);
  ok &= resolve(glib, "g_main_context_release", api.g_main_context_release);
  ok &= resolve(glib, "g_main_context_prepare", api.g_main_context_prepare);
  ok &= resolve(glib, "g_main_context_query", api.g_main_context_query);
  ok &= resolve(glib, "g_main_context_check", api.g_main_context_check);
  ok &= resolve(glib, "g_main_context_dispatch", api.g_main_context_dispatch);
  ok &= resolve(gio, "g_bus_get_sync", api.g_bus_get_sync);
  ok &= resolve(gio, "g_dbus_connection_set_exit_on_close", api.g_dbus_connection_set_exit_on_close);
  ok &= resolve(gio, "g_bus_watch_name_on_connection", api.g_bus_watch_name_on_connection);
  ok &= resolve(gio, "g_bus_unwatch_name", api.g_bus_unwatch_name);
  ok &= resolve(gio, "g_dbus_connection_signal_subscribe", api.g_dbus_connection_signal_subscribe);
  ok &= resolve(gio, "g_dbus_connection_signal_unsubscribe", api.g_dbus_connection_signal_unsubscribe);
  ok &= resolve(gio, "g_dbus_connection_call", api.g_dbus_connection_call);
  ok &= resolve(gio, "g_dbus_connection_call_finish", api.g_dbus_connection_call_finish);
  ok &= resolve(glib, "g_variant_new", api.g_variant_new);
  ok &= resolve(glib, "g_variant_get_child_value", api.g_variant_get_child_value);
  ok &= resolve(glib, "g_variant_get_variant", api.g_variant_get_variant);
  ok &= resolve(glib, "g_variant_is_of_type", api.g_variant_is_of_type);
  ok &= resolve(glib, "g_variant_get_boolean", api.g_variant_get_boolean);
  ok &= resolve(glib, "g_variant_unref", api.g_variant_unref);
  ok &= resolve(gobject, "g_object_ref_sink", api.g_object_ref_sink);
  ok &= resolve(gobject, "g_object_unref", api.g_object_unref);
  ok &= resolve(gobject, "g_signal_connect_data", api.g_signal_connect_data);
  ok &= resolve(gobject, "g_object_new", api.g_object_new);
  ok &= resolve(gobject, "g_object_set_data", api.g_object_set_data);
  ok &= resolve(gobject, "g_object_get_data", api.g_object_get_data);
  ok &= resolve(gobject, "g_type_query", api.g_type_query);
  ok &= resolve(gobject, "g_type_register_static_simple", api.g_type_register_static_simple);
  ok &= resolve(pixbuf, "gdk_pixbuf_new_from_data", api.gdk_pixbuf_new_from_data);
  ok &= resolve(pixbuf, "gdk_pixbuf_copy", api.gdk_pixbuf_copy);
  ok &= resolve(pixbuf, "gdk_pixbuf_get_pixels", api.gdk_pixbuf_get_pixels);
  ok &= resolve(pixbuf, "gdk_pixbuf_get_rowstride", api.gdk_pixbuf_get_rowstride);
  ok &= resolve(pixbuf, "gdk_pixbuf_get_n_channels", api.gdk_pixbuf_get_n_channels);
  ok &= resolve(pixbuf, "gdk_pixbuf_get_width", api.gdk_pixbuf_get_width);
  ok &= resolve(pixbuf, "gdk_pixbuf_get_height", api.gdk_pixbuf_get_height);
  ok &= resolve(pixbuf, "gdk_pixbuf_scale_simple", api.gdk_pixbuf_scale_simple);
  ok &= resolve(gtk, "gtk_disable_setlocale", api.gtk_disable_setlocale);
  ok &= resolve(gtk, "gtk_init_check", api.gtk_init_check);
  ok &= resolve(gtk, "gtk_menu_new", api.gtk_menu_new);
  ok &= resolve(gtk, "gtk_menu_item_new_with_label", api.gtk_menu_item_new_with_label);
  ok &= resolve(gtk, "gtk_image_menu_item_new_with_label", api.gtk_image_menu_item_new_with_label);
  ok &= resolve(gtk, "gtk_image_menu_item_set_image", api.gtk_image_menu_item_set_image);
  ok &= resolve(gtk, "gtk_image_menu_item_set_always_show_image", api.gtk_image_menu_item_set_always_show_image);
  ok &= resolve(gtk, "gtk_image_new_from_pixbuf", api.gtk_image_new_from_pixbuf);
  ok &= resolve(gtk, "gtk_image_new_from_gicon", api.gtk_image_new_from_gicon);
  ok &= resolve(gtk, "gtk_separator_menu_item_new", api.gtk_separator_menu_item_new);
  ok &= resolve(gtk, "gtk_menu_shell_append", api.gtk_menu_shell_append);
  ok &= resolve(gtk, "gtk_widget_show", api.gtk_widget_show);
  ok &= resolve(gtk, "gtk_widget_destroy", api.gtk_widget_destroy);
  ok &= resolve(gtk, "gtk_status_icon_new_from_pixbuf", api.gtk_status_icon_new_from_pixbuf);
  ok &= resolve(gtk, "gtk_status_icon_set_title", api.gtk_status_icon_set_title);
  ok &= resolve(gtk, "gtk_status_icon_set_tooltip_text", api.gtk_status_icon_set_tooltip_text);
  ok &= resolve(gtk, "gtk_status_icon_set_visible", api.gtk_status_icon_set_visible);
  ok &= resolve(gtk, "gtk_status_icon_is_embedded", api.gtk_status_icon_is_embedded);
  ok &= resolve(gtk, "gtk_status_icon_position_menu", api.gtk_status_icon_position_menu);
  ok &= resolve(gtk, "gtk_menu_popup", api.gtk_menu_popup);
  ok &= resolve(gtk, "gtk_get_current_event_time", api.gtk_get_current_event_time);
  ok &= resolve(gdk, "gdk_display_get_default", api.gdk_display_get_default);
  ok &= resolve(gdk, "gdk_x11_display_get_type", api.gdk_x11_display_get_type);
  ok &= resolve(gobject, "g_type_check_instance_is_a", api.g_type_check_instance_is_a);
  ok &= resolve(indicator, "app_indicator_get_type", api.app_indicator_get_type);
  ok &= resolve(indicator, "app_indicator_set_status", api.app_indicator_set_status);
  ok &= resolve(indicator, "app_indicator_set_title", api.app_indicator_set_title);
  ok &= resolve(indicator, "app_indicator_set_menu", api.app_indicator_set_menu);
  resolve(open_library("libatk-bridge-2.0.so.0"), "atk_bridge_adaptor_init", api.atk_bridge_adaptor_init);
  return ok;
}

// GDK on Wayland ends the process with a message of its own when it is the
// first to find the display gone ("Error reading events from display: …",
// "Error flushing display: …"); the launcher's own way out is taken instead,
// which also removes the tray's files. Every other message goes to GLib's
// default writer.
std::string_view log_field(const LogField* fields, std::size_t count, std::string_view key) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!fields[i].key || key != fields[i].key || !fields[i].value) continue;
    const char* value = static_cast<const char*>(fields[i].value);
    return fields[i].length < 0 ? std::string_view(value)
                                : std::string_view(value, static_cast<std::size_t>(fields[i].length));
  }
  return {};
}

int write_log(int level, const LogField* fields, std::size_t count, void* default_writer) {
  const std::string_view message = log_field(fields, count, "MESSAGE");
  if (log_field(fields, count, "GLIB_DOMAIN") == "Gdk" && message.starts_with("Error") &&
      message.find("display") != std::string_view::npos)
    end_for_lost_display(&remove_tray_files);
  return reinterpret_cast<int (*)(int, const LogField*, std::size_t, void*)>(default_writer)(level, fields, count,
                                                                                             nullptr);
}

// GTK state for the process: loaded once, initialised once, on the GUI
// thread (the one that creates the tray and pumps its events).
struct GtkState {
  bool attempted = false;
  bool ready = false;
  GtkApi api{};
  // One turn of GLib's default main context, split around the loop's wait.
  int wait_priority = 0;
  std::size_t wait_first = 0;             // where GLib's entries start in the loop's list
  int wait_count = 0;                     // how many GLib asked for
  bool waiting = false;                   // the context is acquired and prepared
  bool clicked = false;                   // a menu item was activated since the last wait
  bool icon_changed = false;              // the icon may have come or gone since the last wait
  bool shown_to_readers = false;          // GTK's accessibility bridge was started
  GMainContextHandle* context = nullptr;  // GLib's default context, which GTK runs on
  // The StatusNotifier watcher as the tray follows it (see HostWatch below).
  struct {
    void* bus = nullptr;  // set while a watch runs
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
GdkPixbufHandle* scaled_pixbuf(const GtkApi& api, const RgbaImage& image, int side) {
  if (!valid_image(image)) return nullptr;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  GdkPixbufHandle* view = api.gdk_pixbuf_new_from_data(image.pixels.data(), kGdkColorspaceRgb, 1, 8, width, height,
                                                       width * 4, nullptr, nullptr);
  if (!view) return nullptr;
  GdkPixbufHandle* result = nullptr;
  if (width <= side && height <= side) {
    result = api.gdk_pixbuf_copy(view);
  } else {
    const int longest = std::max(width, height);
    const int scaled_w = std::max(1, (width * side + longest / 2) / longest);
    const int scaled_h = std::max(1, (height * side + longest / 2) / longest);
    result = api.gdk_pixbuf_scale_simple(view, scaled_w, scaled_h, kGdkInterpBilinear);
  }
  api.g_object_unref(view);
  return result;
}

// The pixels of a pixbuf with alpha, tightly packed.
std::vector<std::uint8_t> packed_pixels(const GtkApi& api, GdkPixbufHandle* pixbuf) {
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

void free_item_id(void* item_id, void* /*closure*/) { delete static_cast<std::string*>(item_id); }

// Who draws a menu: a notification host, from what the dbusmenu exporter
// sends it, or GTK in this process (the XEmbed icon's menu).
enum class MenuFor { Host, Ourselves };

GtkWidgetHandle* build_item(const GtkApi& api, const TrayMenuItem& item, MenuFor drawn_by) {
  if (item.kind == TrayMenuItem::Kind::Separator) return api.gtk_separator_menu_item_new();
  GdkPixbufHandle* icon = nullptr;
  if (item.kind == TrayMenuItem::Kind::WithIcon && item.icon) icon = scaled_pixbuf(api, *item.icon, kMenuIconPixels);
  if (!icon) return api.gtk_menu_item_new_with_label(item.text.c_str());

  // An image menu item that always shows its image is what the dbusmenu
  // exporter turns into icon-data; a box with an image would stay text only.
  // The exporter sends a picture image as it is (32 px); GTK draws a
  // picture given as an icon at the menu's size times the screen's scale.
  GtkWidgetHandle* widget = api.gtk_image_menu_item_new_with_label(item.text.c_str());
  GtkWidgetHandle* image = nullptr;
  if (widget)
    image = drawn_by == MenuFor::Host ? api.gtk_image_new_from_pixbuf(icon)
                                      : api.gtk_image_new_from_gicon(icon, kGtkIconSizeMenu);
  api.g_object_unref(icon);
  if (image) {
    api.gtk_image_menu_item_set_image(widget, image);
    api.gtk_image_menu_item_set_always_show_image(widget, 1);
    api.gtk_widget_show(image);
  }
  return widget;
}

// The shared session-bus connection AppIndicator will use (a reference of
// ours), or null when the bus cannot be reached. Only called when the bus's
// address is known, so GLib never autolaunches one.
void* open_session_bus(const GtkApi& api) {
  GErrorRecord* error = nullptr;
  void* bus = api.g_bus_get_sync(kGBusTypeSession, nullptr, &error);
  if (error) api.g_error_free(error);
  // GLib ends the process when the session bus goes away; losing the tray
  // is no reason to lose the launcher.
  if (bus) api.g_dbus_connection_set_exit_on_close(bus, 0);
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
void on_host_answer(void* connection, void* result, void* question) {
  const GtkApi& api = gtk_state().api;
  GErrorRecord* error = nullptr;
  GVariantHandle* reply = api.g_dbus_connection_call_finish(connection, result, &error);
  if (error) api.g_error_free(error);
  bool present = false;
  if (reply) {
    GVariantHandle* boxed = api.g_variant_get_child_value(reply, 0);
    GVariantHandle* value = api.g_variant_get_variant(boxed);
    present = api.g_variant_is_of_type(value, "b") && api.g_variant_get_boolean(value);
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
                                   "(v)", kGDBusCallFlagsNone, kDBusDefaultTimeout, nullptr, &on_host_answer,
                                   reinterpret_cast<void*>(question));
}

void on_host_signal(void* /*connection*/, const char* sender, const char* /*path*/, const char* /*interface*/,
                    const char* signal, GVariantHandle* /*parameters*/, void* /*data*/) {
  const std::string_view name = signal ? signal : "";
  if (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered") ask_for_hosts(sender);
}

void stop_host_signals() {
  auto& hosts = gtk_state().hosts;
  if (hosts.signals) gtk_state().api.g_dbus_connection_signal_unsubscribe(hosts.bus, hosts.signals);
  hosts.signals = 0;
  ++hosts.question;  // answers on their way are about a watcher that is gone
}

void on_watcher_appeared(void* connection, const char* /*name*/, const char* owner, void* /*data*/) {
  stop_host_signals();
  // Signals from this owner only: another program cannot fake a host.
  gtk_state().hosts.signals = gtk_state().api.g_dbus_connection_signal_subscribe(
      connection, owner, kWatcherInterface, nullptr, kWatcherPath, nullptr, kGDBusSignalFlagsNone, &on_host_signal,
      nullptr, nullptr);
  ask_for_hosts(owner);
}

void on_watcher_vanished(void* /*connection*/, const char* /*name*/, void* /*data*/) {
  stop_host_signals();
  set_host(false);
}

void start_host_watch(void* bus) {
  GtkState& state = gtk_state();
  state.hosts.bus = bus;
  state.hosts.name_watch = state.api.g_bus_watch_name_on_connection(
      bus, kWatcherName, kGBusNameWatcherFlagsNone, &on_watcher_appeared, &on_watcher_vanished, nullptr, nullptr);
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
  void* gdk_display = api.gdk_display_get_default();
  return gdk_display && api.g_type_check_instance_is_a(gdk_display, api.gdk_x11_display_get_type());
}

void on_embedded_changed(void* /*icon*/, void* /*property*/, void* /*data*/) { note_icon_change(); }

void pop_up_menu(GtkStatusIconHandle* icon, unsigned button, std::uint32_t time, void* menu) {
  const GtkApi& api = gtk_state().api;
  api.gtk_menu_popup(static_cast<GtkWidgetHandle*>(menu), nullptr, nullptr, api.gtk_status_icon_position_menu, icon,
                     button, time);
}

// Either click on the icon opens the menu, as AppIndicator's own fallback does.
void on_icon_activate(GtkStatusIconHandle* icon, void* menu) {
  pop_up_menu(icon, 1, gtk_state().api.gtk_get_current_event_time(), menu);
}
void on_icon_popup_menu(GtkStatusIconHandle* icon, unsigned button, std::uint32_t time, void* menu) {
  pop_up_menu(icon, button, time, menu);
}

class GtkTrayIcon final : public TrayIcon {
 public:
  // Takes over the bus (may be null), the menus (the host's is null
  // without a bus) and the icon's pixbuf.
  GtkTrayIcon(const GtkApi& api, void* bus, GtkWidgetHandle* host_menu, GtkWidgetHandle* menu, GdkPixbufHandle* icon,
              std::string tooltip)
      : api_(api), bus_(bus), host_menu_(host_menu), menu_(menu), icon_(icon), tooltip_(std::move(tooltip)) {}
  GtkTrayIcon(const GtkTrayIcon&) = delete;
  GtkTrayIcon& operator=(const GtkTrayIcon&) = delete;

  // The item on the session bus, for a StatusNotifier host; with no
  // watcher it falls back to the XEmbed icon below by itself.
  bool attach_indicator(const char* icon_path) {
    // An absolute path is taken as the icon file itself.
    indicator_ = static_cast<AppIndicatorHandle*>(api_.g_object_new(
        indicator_type(api_), "id", kIndicatorId, "category", "ApplicationStatus", "icon-name", icon_path, nullptr));
    if (!indicator_) return false;
    api_.g_object_set_data(indicator_, kTrayKey, this);
    api_.g_signal_connect_data(indicator_, "connection-changed", reinterpret_cast<GCallback>(&on_connection_changed),
                               this, nullptr, 0);
    start_host_watch(bus_);
    api_.app_indicator_set_title(indicator_, tooltip_.c_str());
    api_.app_indicator_set_menu(indicator_, host_menu_);
    api_.app_indicator_set_status(indicator_, kAppIndicatorStatusActive);
    return true;
  }

  // No session bus: the XEmbed icon straight away, which needs no bus.
  bool attach_status_icon() {
    status_icon_ = new_status_icon();
    return status_icon_ != nullptr;
  }

  // An XEmbed icon (a new reference) with the tooltip, opening the menu.
  GtkStatusIconHandle* new_status_icon() {
    // Shown from its creation on and never shown again: GTK shows the
    // icon's window a second time for gtk_status_icon_set_name or for
    // set_visible after a hidden start, and GDK then miscounts its frozen
    // updates once a tray maps the icon ("gdk_window_thaw_toplevel_updates:
    // assertion … failed"). Its class name, which trays sort by, is the
    // program name set before GTK started.
    GtkStatusIconHandle* icon = api_.gtk_status_icon_new_from_pixbuf(icon_);
    if (!icon) return nullptr;
    api_.gtk_status_icon_set_title(icon, kIconWindowTitle);
    api_.gtk_status_icon_set_tooltip_text(icon, tooltip_.c_str());
    api_.g_signal_connect_data(icon, "activate", reinterpret_cast<GCallback>(&on_icon_activate), menu_, nullptr, 0);
    api_.g_signal_connect_data(icon, "popup-menu", reinterpret_cast<GCallback>(&on_icon_popup_menu), menu_, nullptr, 0);
    api_.g_signal_connect_data(icon, "notify::embedded", reinterpret_cast<GCallback>(&on_embedded_changed), nullptr,
                               nullptr, 0);
    return icon;
  }

  // Seen when the item is registered with a watcher that has a host, or
  // when an XEmbed icon sits in a tray.
  bool icon_shown() const override {
    if (item_registered_ && gtk_state().hosts.host) return true;
    for (GtkStatusIconHandle* icon : {status_icon_, fallback_icon_})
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
      api_.gtk_status_icon_set_visible(status_icon_, 0);
      api_.g_object_unref(status_icon_);
    }
    for (GtkWidgetHandle* menu : {host_menu_, menu_}) {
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
  // slot's place is checked against the class's size, and the plain
  // AppIndicator (no tooltip) is used should a library not match it.
  static GType indicator_type(const GtkApi& api) {
    static const GType type = [&api] {
      const GType parent = api.app_indicator_get_type();
      GTypeQueryRecord object{}, indicator{};
      api.g_type_query(kGTypeObject, &object);
      api.g_type_query(parent, &indicator);
      // GObjectClass, then 8 signal slots, fallback, unfallback and 6 reserved.
      if (object.class_size == 0 || indicator.class_size != object.class_size + 16 * sizeof(void*)) return parent;
      fallback_offset() = object.class_size + 8 * sizeof(void*);
      unfallback_offset() = fallback_offset() + sizeof(void*);
      const GType subclass = api.g_type_register_static_simple(parent, "OrvaneTrayIndicator", indicator.class_size,
                                                               &init_class, indicator.instance_size, nullptr, 0);
      return subclass ? subclass : parent;
    }();
    return type;
  }
  static std::size_t& fallback_offset() {
    static std::size_t offset = 0;
    return offset;
  }
  static std::size_t& unfallback_offset() {
    static std::size_t offset = 0;
    return offset;
  }
  using FallbackFn = GtkStatusIconHandle* (*)(AppIndicatorHandle*);
  using UnfallbackFn = void (*)(AppIndicatorHandle*, GtkStatusIconHandle*);
  static void init_class(void* klass, void* /*data*/) {
    FallbackFn fallback = &make_fallback_icon;
    UnfallbackFn unfallback = &drop_fallback_icon;
    std::memcpy(static_cast<char*>(klass) + fallback_offset(), &fallback, sizeof fallback);
    std::memcpy(static_cast<char*>(klass) + unfallback_offset(), &unfallback, sizeof unfallback);
  }
  static GtkTrayIcon* of(AppIndicatorHandle* indicator) {
    return static_cast<GtkTrayIcon*>(gtk_state().api.g_object_get_data(indicator, kTrayKey));
  }
  // Only on X11, where a tray can take it; elsewhere there is simply no
  // fallback. The library keeps the reference until it hands it to
  // drop_fallback_icon, when a watcher appears or the indicator goes.
  static GtkStatusIconHandle* make_fallback_icon(AppIndicatorHandle* indicator) {
    GtkTrayIcon* tray = of(indicator);
    if (!tray || !on_x11(tray->api_)) return nullptr;
    tray->fallback_icon_ = tray->new_status_icon();
    note_icon_change();
    return tray->fallback_icon_;
  }
  static void drop_fallback_icon(AppIndicatorHandle* indicator, GtkStatusIconHandle* icon) {
    if (GtkTrayIcon* tray = of(indicator); tray && tray->fallback_icon_ == icon) tray->fallback_icon_ = nullptr;
    const GtkApi& api = gtk_state().api;
    api.gtk_status_icon_set_visible(icon, 0);
    api.g_object_unref(icon);
    note_icon_change();
  }
  // Registered with a watcher (true) or not, or no longer (false).
  static void on_connection_changed(AppIndicatorHandle* /*indicator*/, gboolean connected, void* tray) {
    static_cast<GtkTrayIcon*>(tray)->item_registered_ = connected != 0;
    note_icon_change();
  }

  const GtkApi& api_;
  void* bus_;
  GtkWidgetHandle* host_menu_;  // exported to notification hosts
  GtkWidgetHandle* menu_;       // drawn here, for the XEmbed icon
  GdkPixbufHandle* icon_;
  std::string tooltip_;
  AppIndicatorHandle* indicator_ = nullptr;
  GtkStatusIconHandle* status_icon_ = nullptr;    // ours, when there is no bus
  GtkStatusIconHandle* fallback_icon_ = nullptr;  // the indicator's, while it has fallen back
  bool item_registered_ = false;
};

// A menu of the items (a reference of ours, so it outlives whatever the
// indicator does with it), or null.
GtkWidgetHandle* build_menu(const GtkApi& api, const std::vector<TrayMenuItem>& items, MenuFor drawn_by) {
  GtkWidgetHandle* menu = api.gtk_menu_new();
  if (!menu) return nullptr;
  api.g_object_ref_sink(menu);
  for (const TrayMenuItem& item : items) {
    GtkWidgetHandle* widget = build_item(api, item, drawn_by);
    if (!widget) continue;  // left out of the menu
    if (item.kind != TrayMenuItem::Kind::Separator) {
      // The identifier lives as long as the item's handler and is freed with it.
      api.g_signal_connect_data(widget, "activate", reinterpret_cast<GCallback>(&on_item_activate),
                                new std::string(item.id), &free_item_id, 0);
    }
    api.gtk_menu_shell_append(menu, widget);
    api.gtk_widget_show(widget);
  }
  return menu;
}

// Writes the app icon, as scaled for the tray, as a PNG in the private
// folder; the file's path, or nothing.
std::optional<std::string> write_tray_icon(const GtkApi& api, GdkPixbufHandle* pixbuf) {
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
  void* bus = bus_known ? open_session_bus(*api) : nullptr;
  // No bus: an XEmbed icon, which only an X11 display can have. It docks
  // into a tray that starts later too.
  if (!bus && !on_x11(*api)) return nullptr;
  GdkPixbufHandle* pixbuf = scaled_pixbuf(*api, icon, kTrayIconSize);
  GtkWidgetHandle* host_menu = pixbuf && bus ? build_menu(*api, menu_items, MenuFor::Host) : nullptr;
  GtkWidgetHandle* menu = pixbuf && (host_menu || !bus) ? build_menu(*api, menu_items, MenuFor::Ourselves) : nullptr;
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
    needed = api.g_main_context_query(state.context, state.wait_priority, &glib_timeout, fds.data() + state.wait_first,
                                      room);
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
  if (complete &&
      api.g_main_context_check(state.context, state.wait_priority, fds.data() + state.wait_first, state.wait_count))
    api.g_main_context_dispatch(state.context);
  api.g_main_context_release(state.context);
  // Room that threads run from the reserve left when they ended is taken back.
  refill_thread_reserve();
  const bool icon_changed = std::exchange(state.icon_changed, false);
  return std::exchange(state.clicked, false) || icon_changed;
}

}  // namespace orvane
