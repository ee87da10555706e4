// The tray through GTK 3 and AppIndicator, both opened at run time: the
// launcher has no link-time dependency on them and simply runs without a
// tray when they are missing or GTK cannot reach a display.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "shell/dynamic_library.h"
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

using gboolean = int;
using GCallback = void (*)();
using GClosureNotify = void (*)(void* data, void* closure);

// Values of the C enums we pass.
constexpr int kGBusTypeSession = 2;
constexpr int kGdkColorspaceRgb = 0;
constexpr int kGdkInterpBilinear = 2;
constexpr int kAppIndicatorCategoryApplicationStatus = 0;
constexpr int kAppIndicatorStatusActive = 1;

constexpr const char* kIndicatorId = "orvane-studio-launcher";
constexpr int kMenuIconSize = 16;
constexpr int kTrayIconSize = 256;

struct GtkApi {
  // libglib-2.0 and libgio-2.0
  void (*g_error_free)(GErrorRecord*);
  GMainContextHandle* (*g_main_context_default)();
  gboolean (*g_main_context_acquire)(GMainContextHandle*);
  void (*g_main_context_release)(GMainContextHandle*);
  gboolean (*g_main_context_prepare)(GMainContextHandle*, int*);
  int (*g_main_context_query)(GMainContextHandle*, int, int*, pollfd*, int);
  gboolean (*g_main_context_check)(GMainContextHandle*, int, pollfd*, int);
  void (*g_main_context_dispatch)(GMainContextHandle*);
  void* (*g_bus_get_sync)(int, void*, GErrorRecord**);
  void (*g_dbus_connection_set_exit_on_close)(void*, gboolean);
  // libgobject-2.0
  void* (*g_object_ref_sink)(void*);
  void (*g_object_unref)(void*);
  unsigned long (*g_signal_connect_data)(void*, const char*, GCallback, void*, GClosureNotify, int);
  // libgdk_pixbuf-2.0
  GdkPixbufHandle* (*gdk_pixbuf_new)(int, gboolean, int, int, int);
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
  GtkWidgetHandle* (*gtk_separator_menu_item_new)();
  void (*gtk_menu_shell_append)(GtkWidgetHandle*, GtkWidgetHandle*);
  void (*gtk_widget_show)(GtkWidgetHandle*);
  void (*gtk_widget_destroy)(GtkWidgetHandle*);
  // libayatana-appindicator3 (or the classic libappindicator3)
  AppIndicatorHandle* (*app_indicator_new)(const char*, const char*, int);
  void (*app_indicator_set_status)(AppIndicatorHandle*, int);
  void (*app_indicator_set_title)(AppIndicatorHandle*, const char*);
  void (*app_indicator_set_menu)(AppIndicatorHandle*, GtkWidgetHandle*);
};

// Opens the libraries and resolves every symbol, or reports failure. The
// libraries stay loaded for the life of the process: GTK cannot be unloaded.
bool load_api(GtkApi& api) {
  void* glib = open_library("libglib-2.0.so.0");
  void* gobject = open_library("libgobject-2.0.so.0");
  void* gio = open_library("libgio-2.0.so.0");
  void* pixbuf = open_library("libgdk_pixbuf-2.0.so.0");
  void* gtk = open_library("libgtk-3.so.0");
  if (!glib || !gobject || !gio || !pixbuf || !gtk) return false;
  void* indicator = open_library("libayatana-appindicator3.so.1");
  if (!indicator) indicator = open_library("libappindicator3.so.1");
  if (!indicator) return false;

  bool ok = true;
  ok &= resolve(glib, "g_error_free", api.g_error_free);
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
  ok &= resolve(gobject, "g_object_ref_sink", api.g_object_ref_sink);
  ok &= resolve(gobject, "g_object_unref", api.g_object_unref);
  ok &= resolve(gobject, "g_signal_connect_data", api.g_signal_connect_data);
  ok &= resolve(pixbuf, "gdk_pixbuf_new", api.gdk_pixbuf_new);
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
  ok &= resolve(gtk, "gtk_separator_menu_item_new", api.gtk_separator_menu_item_new);
  ok &= resolve(gtk, "gtk_menu_shell_append", api.gtk_menu_shell_append);
  ok &= resolve(gtk, "gtk_widget_show", api.gtk_widget_show);
  ok &= resolve(gtk, "gtk_widget_destroy", api.gtk_widget_destroy);
  ok &= resolve(indicator, "app_indicator_new", api.app_indicator_new);
  ok &= resolve(indicator, "app_indicator_set_status", api.app_indicator_set_status);
  ok &= resolve(indicator, "app_indicator_set_title", api.app_indicator_set_title);
  ok &= resolve(indicator, "app_indicator_set_menu", api.app_indicator_set_menu);
  return ok;
}

// GTK state for the process: loaded once, initialised once, on the GUI
// thread (the one that creates the tray and pumps its events).
struct GtkState {
  bool attempted = false;
  bool ready = false;
  GtkApi api{};
  // One turn of GLib's default main context, split around the loop's wait.
  int wait_priority = 0;
  std::size_t wait_first = 0;  // where GLib's entries start in the loop's list
  int wait_count = 0;          // how many GLib asked for
  bool waiting = false;        // the context is acquired and prepared
  bool clicked = false;        // a menu item was activated since the last wait
  GMainContextHandle* context = nullptr;  // GLib's default context, which GTK runs on
};

GtkState& gtk_state() {
  static GtkState state;
  return state;
}

const GtkApi* ready_api() {
  GtkState& state = gtk_state();
  if (!state.attempted) {
    state.attempted = true;
    if (load_api(state.api)) {
      // GTK would otherwise switch the whole process to the user's locale,
      // changing how every printf and strtod in the launcher treats numbers.
      state.api.gtk_disable_setlocale();
      state.ready = state.api.gtk_init_check(nullptr, nullptr) != 0;
      state.context = state.api.g_main_context_default();
    }
  }
  return state.ready ? &state.api : nullptr;
}

bool valid_image(const RgbaImage& image) {
  constexpr std::uint32_t kMaxSide = 16384;  // also keeps every int computation below in range
  return image.width > 0 && image.height > 0 && image.width <= kMaxSide && image.height <= kMaxSide &&
         image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4;
}

// A new pixbuf (one reference, ours) holding a copy of the pixels, scaled to
// fit a side x side square with its proportions kept; null on failure.
GdkPixbufHandle* scaled_pixbuf(const GtkApi& api, const RgbaImage& image, int side) {
  if (!valid_image(image)) return nullptr;
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  GdkPixbufHandle* source = api.gdk_pixbuf_new(kGdkColorspaceRgb, 1, 8, width, height);
  if (!source) return nullptr;
  unsigned char* target = api.gdk_pixbuf_get_pixels(source);
  const int stride = api.gdk_pixbuf_get_rowstride(source);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(target + static_cast<std::size_t>(y) * stride, image.pixels.data() + y * row_bytes, row_bytes);
  if (width <= side && height <= side) return source;

  const int longest = std::max(width, height);
  const int scaled_w = std::max(1, (width * side + longest / 2) / longest);
  const int scaled_h = std::max(1, (height * side + longest / 2) / longest);
  GdkPixbufHandle* scaled = api.gdk_pixbuf_scale_simple(source, scaled_w, scaled_h, kGdkInterpBilinear);
  api.g_object_unref(source);
  return scaled;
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

GtkWidgetHandle* build_item(const GtkApi& api, const TrayMenuItem& item) {
  if (item.kind == TrayMenuItem::Kind::Separator) return api.gtk_separator_menu_item_new();
  GdkPixbufHandle* icon = nullptr;
  if (item.kind == TrayMenuItem::Kind::WithIcon && item.icon) icon = scaled_pixbuf(api, *item.icon, kMenuIconSize);
  if (!icon) return api.gtk_menu_item_new_with_label(item.text.c_str());

  // An image menu item that always shows its image is what the dbusmenu
  // exporter turns into icon-data; a box with an image would stay text only.
  GtkWidgetHandle* widget = api.gtk_image_menu_item_new_with_label(item.text.c_str());
  GtkWidgetHandle* image = widget ? api.gtk_image_new_from_pixbuf(icon) : nullptr;
  api.g_object_unref(icon);
  if (image) {
    api.gtk_image_menu_item_set_image(widget, image);
    api.gtk_image_menu_item_set_always_show_image(widget, 1);
    api.gtk_widget_show(image);
  }
  return widget;
}

// The shared session-bus connection AppIndicator will use (a reference of
// ours), or null when there is no bus.
void* open_session_bus(const GtkApi& api) {
  GErrorRecord* error = nullptr;
  void* bus = api.g_bus_get_sync(kGBusTypeSession, nullptr, &error);
  if (error) api.g_error_free(error);
  // GLib ends the process when the session bus goes away; losing the tray
  // is no reason to lose the launcher.
  if (bus) api.g_dbus_connection_set_exit_on_close(bus, 0);
  return bus;
}

class GtkTrayIcon final : public TrayIcon {
 public:
  GtkTrayIcon(const GtkApi& api, void* bus, GtkWidgetHandle* menu) : api_(api), bus_(bus), menu_(menu) {}
  GtkTrayIcon(const GtkTrayIcon&) = delete;
  GtkTrayIcon& operator=(const GtkTrayIcon&) = delete;

  bool attach_indicator(const char* icon_path, const std::string& title) {
    // An absolute path is taken as the icon file itself.
    indicator_ = api_.app_indicator_new(kIndicatorId, icon_path, kAppIndicatorCategoryApplicationStatus);
    if (!indicator_) return false;
    api_.app_indicator_set_title(indicator_, title.c_str());
    api_.app_indicator_set_menu(indicator_, menu_);
    api_.app_indicator_set_status(indicator_, kAppIndicatorStatusActive);
    return true;
  }

  ~GtkTrayIcon() override {
    // The indicator first: it withdraws the icon and drops its hold on the
    // menu. Destroying the menu then frees the items' identifiers.
    if (indicator_) api_.g_object_unref(indicator_);
    api_.gtk_widget_destroy(menu_);
    api_.g_object_unref(menu_);
    api_.g_object_unref(bus_);
    remove_tray_files();
  }

 private:
  const GtkApi& api_;
  void* bus_;
  GtkWidgetHandle* menu_;
  AppIndicatorHandle* indicator_ = nullptr;
};

// Writes the app icon, scaled down to what a tray ever shows, as a PNG in the
// private folder; the file's path, or nothing.
std::optional<std::string> write_tray_icon(const GtkApi& api, const RgbaImage& icon) {
  GdkPixbufHandle* pixbuf = scaled_pixbuf(api, icon, kTrayIconSize);
  if (!pixbuf) return std::nullopt;
  const int width = api.gdk_pixbuf_get_width(pixbuf);
  const int height = api.gdk_pixbuf_get_height(pixbuf);
  const std::vector<std::uint8_t> pixels = packed_pixels(api, pixbuf);
  api.g_object_unref(pixbuf);
  if (pixels.empty()) return std::nullopt;
  return write_private_icon(pixels.data(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
}

}  // namespace

std::unique_ptr<TrayIcon> create_tray_icon(std::vector<TrayMenuItem> menu_items, const RgbaImage& icon,
                                           std::string_view tooltip) {
  const GtkApi* api = ready_api();
  if (!api) return nullptr;
  // Without a session bus AppIndicator could only complain on stderr.
  void* bus = open_session_bus(*api);
  if (!bus) return nullptr;
  GtkWidgetHandle* menu = api->gtk_menu_new();
  if (!menu) {
    api->g_object_unref(bus);
    return nullptr;
  }
  // Our own reference, so the menu outlives whatever the indicator does with it.
  api->g_object_ref_sink(menu);
  // From here on the tray object releases everything, the files included.
  auto tray = std::make_unique<GtkTrayIcon>(*api, bus, menu);

  for (const TrayMenuItem& item : menu_items) {
    GtkWidgetHandle* widget = build_item(*api, item);
    if (!widget) continue;  // left out of the menu
    if (item.kind != TrayMenuItem::Kind::Separator) {
      // The identifier lives as long as the item's handler and is freed with it.
      api->g_signal_connect_data(widget, "activate", reinterpret_cast<GCallback>(&on_item_activate),
                                 new std::string(item.id), &free_item_id, 0);
    }
    api->gtk_menu_shell_append(menu, widget);
    api->gtk_widget_show(widget);
  }

  const auto icon_path = write_tray_icon(*api, icon);
  if (!icon_path || !tray->attach_indicator(icon_path->c_str(), std::string(tooltip))) return nullptr;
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
    needed = api.g_main_context_query(state.context, state.wait_priority, &glib_timeout, fds.data() + state.wait_first, room);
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
  if (complete && api.g_main_context_check(state.context, state.wait_priority, fds.data() + state.wait_first, state.wait_count))
    api.g_main_context_dispatch(state.context);
  api.g_main_context_release(state.context);
  return std::exchange(state.clicked, false);
}

}  // namespace orvane
