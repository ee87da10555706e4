#include "platform/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_display.h"
#include "platform/xsettings.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One CARDINAL array property of a window; empty when it is not there.
std::vector<long> cardinals(Display* display, Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && type == XA_CARDINAL && format == 32) {
    const long* items = reinterpret_cast<const long*>(data);  // format 32 comes as longs
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

ScreenRect whole_screen(Display* display) {
  return {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

// The current desktop's work area (_NET_WORKAREA, the screen less the
// panels); the whole screen without a window manager that publishes one.
// It spans every monitor: each monitor's share is taken from it.
ScreenRect x11_work_area(Display* display) {
  const Window root = DefaultRootWindow(display);
  const std::vector<long> area = cardinals(display, root, "_NET_WORKAREA");
  const std::vector<long> current = cardinals(display, root, "_NET_CURRENT_DESKTOP");
  std::size_t desktop = current.empty() ? 0 : static_cast<std::size_t>(current[0]);
  if (area.size() < 4 * (desktop + 1)) desktop = 0;
  if (area.size() < 4) return whole_screen(display);
  const long* at = &area[4 * desktop];
  return {static_cast<int>(at[0]), static_cast<int>(at[1]), static_cast<int>(at[2]), static_cast<int>(at[3])};
}

// The monitors as the server reports them through Xinerama (with RandR,
// its monitors); none when it reports nothing (one screen, one monitor).
std::vector<ScreenRect> x11_monitors(Display* display) {
  std::vector<ScreenRect> monitors;
  int event_base = 0, error_base = 0, count = 0;
  if (!XineramaQueryExtension(display, &event_base, &error_base) || !XineramaIsActive(display)) return monitors;
  XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
  for (int i = 0; screens && i < count; ++i)
    monitors.push_back({screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height});
  if (screens) XFree(screens);
  return monitors;
}

// The room of the monitor holding the most of `frame`.
ScreenRoom room_under(Display* display, ScreenRect frame) {
  const std::vector<ScreenRect> monitors = x11_monitors(display);
  const ScreenRect monitor = monitor_under(monitors, frame, whole_screen(display));
  return room_on(monitor, monitors, x11_work_area(display));
}

// The frame the window manager put around `window` (_NET_FRAME_EXTENTS:
// left, right, top, bottom); nothing before it did.
std::optional<FrameExtents> frame_extents_of(Display* display, Window window) {
  const std::vector<long> values = cardinals(display, window, "_NET_FRAME_EXTENTS");
  if (values.size() != 4) return std::nullopt;
  return FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                      static_cast<int>(values[3])};
}

// What the window manager adds around a window, asked with
// _NET_REQUEST_FRAME_EXTENTS for a window that is never shown; nothing when
// no window manager answers within half a second.
FrameExtents x11_frame_extents(Display* display) {
  constexpr auto kAnswerWait = 500ms;
  const Window root = DefaultRootWindow(display);
  const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  XSelectInput(display, probe, PropertyChangeMask);
  const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = probe;
  request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  XFlush(display);
  FrameExtents frame;
  const auto deadline = Clock::now() + kAnswerWait;
  bool answered = false;
  while (!answered) {
    // Other properties of the probe change too: every event already read is
    // looked at before waiting for more.
    XEvent event;
    while (!answered && XCheckTypedWindowEvent(display, probe, PropertyNotify, &event))
      answered = event.xproperty.atom == extents;
    if (answered) {
      frame = frame_extents_of(display, probe).value_or(FrameExtents{});
      break;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) break;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left.count()));
  }
  XDestroyWindow(display, probe);
  return frame;
}

}  // namespace

void x11_place_at(Display* display, Window window, FramePlace place) {
  XMoveWindow(display, window, place.x, place.y);
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  if (XGetWMNormalHints(display, window, hints, &supplied)) {
    hints->flags |= PPosition;
    hints->x = place.x;
    hints->y = place.y;
    XSetWMNormalHints(display, window, hints);
  }
  XFree(hints);
}

void x11_focus_on_map(Display* display, Window window, bool take_focus) {
  const Atom user_time = XInternAtom(display, "_NET_WM_USER_TIME", False);
  if (take_focus) {
    XDeleteProperty(display, window, user_time);
    return;
  }
  const unsigned long never = 0;
  XChangeProperty(display, window, user_time, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&never), 1);
}

void x11_fill_colour(Display* display, Window window, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual) return;
  const Visual& visual = *attributes.visual;
  // SDL may choose a DirectColor visual for OpenGL (Xvfb's first with GLX);
  // it fills that visual's own colour map with a straight ramp, so a pixel
  // is made of the masks' parts as with TrueColor.
  if (visual.c_class != TrueColor && visual.c_class != DirectColor) return;
  // Each 8-bit value spread over its mask's bits.
  const auto part = [](std::uint8_t value, unsigned long mask) {
    if (mask == 0) return 0ul;
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    const unsigned long top = mask >> shift;
    return (static_cast<unsigned long>(value) * top + 127) / 255 << shift;
  };
  XSetWindowBackground(display, window,
                       part(red, visual.red_mask) | part(green, visual.green_mask) | part(blue, visual.blue_mask));
}

void let_window_manager_place(Display* display, Window window) {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long supplied = 0;
  if (XGetWMNormalHints(display, window, hints, &supplied)) {
    hints->flags &= ~(USPosition | PPosition);
    XSetWMNormalHints(display, window, hints);
  }
  XFree(hints);
}

// The property holds width, height and ARGB pixels, each as a 32-bit
// CARDINAL, handed to Xlib as longs.
void write_x11_icon(Display* display, Window window, std::span<const RgbaImage> sizes) {
  constexpr std::size_t kPiece = 16384;  // items a request: 64 KiB on the wire
  const Atom property = XInternAtom(display, "_NET_WM_ICON", False);
  std::vector<unsigned long> piece;
  piece.reserve(kPiece);
  int mode = PropModeReplace;
  const auto send = [&] {
    XChangeProperty(display, window, property, XA_CARDINAL, 32, mode,
                    reinterpret_cast<const unsigned char*>(piece.data()), static_cast<int>(piece.size()));
    mode = PropModeAppend;
    piece.clear();
  };
  const auto add = [&](unsigned long item) {
    piece.push_back(item);
    if (piece.size() == kPiece) send();
  };
  for (const RgbaImage& icon : sizes) {
    add(icon.width);
    add(icon.height);
    const std::uint8_t* p = icon.pixels.data();
    const std::size_t count = static_cast<std::size_t>(icon.width) * icon.height;
    for (std::size_t i = 0; i < count; ++i, p += 4)
      add(static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
          static_cast<unsigned long>(p[1]) << 8 | p[2]);
  }
  if (!piece.empty()) send();
}

float x11_desktop_scale(int min_width, int min_height, std::optional<std::string_view> gdk_scale) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return desktop_scale("", gdk_scale);
  // Read by Xlib from RESOURCE_MANAGER when the connection opened; null when
  // nobody set any resources.
  const char* resources = XResourceManagerString(display);
  float scale = desktop_scale(resources ? resources : "", gdk_scale);
  // At 1 there is nothing lower to choose, and no need to ask.
  if (scale > 1.0f) {
    // The window manager puts a new window on the monitor under the pointer
    // (or the first): the scale is fitted to that monitor's room.
    Window root_back = None, child = None;
    int x = 0, y = 0, window_x = 0, window_y = 0;
    unsigned int buttons = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root_back, &child, &x, &y, &window_x, &window_y, &buttons);
    const std::vector<ScreenRect> monitors = x11_monitors(display);
    const ScreenRoom room =
        room_on(monitor_at(monitors, x, y, whole_screen(display)), monitors, x11_work_area(display));
    scale = scale_that_fits(scale, min_width, min_height, room, x11_frame_extents(display));
  }
  XCloseDisplay(display);
  return scale;
}

X11ScaleWatch::X11ScaleWatch(Display* display, Window window, int min_width, int min_height,
                             std::optional<std::string> gdk_scale)
    : min_width_(min_width),
      min_height_(min_height),
      gdk_scale_(std::move(gdk_scale)),
      display_(display),
      window_(window) {
  root_ = DefaultRootWindow(display_);
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display_));
  settings_selection_ = XInternAtom(display_, selection.c_str(), False);
  settings_ = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
  manager_ = XInternAtom(display_, "MANAGER", False);
  add_events(root_, PropertyChangeMask | StructureNotifyMask);
  watch_settings_owner();
}

std::optional<float> X11ScaleWatch::changed(const XEvent& x) {
  if (!display_) return std::nullopt;
  if (x.type == PropertyNotify && x.xproperty.window == root_ && x.xproperty.atom == XA_RESOURCE_MANAGER) {
    const std::string resources = property(root_, XA_RESOURCE_MANAGER, XA_STRING);
    return fitted(desktop_scale(resources, gdk_scale_));
  }
  const bool new_daemon = x.type == ClientMessage && x.xclient.window == root_ && x.xclient.message_type == manager_ &&
                          static_cast<Atom>(x.xclient.data.l[1]) == settings_selection_;
  const bool new_settings = x.type == PropertyNotify && settings_owner_ != None &&
                            x.xproperty.window == settings_owner_ && x.xproperty.atom == settings_;
  if (new_daemon) watch_settings_owner();
  if (!new_daemon && !new_settings) return std::nullopt;
  const auto scale = settings_scale();
  if (!scale) return std::nullopt;
  return fitted(*scale);
}

// The window manager has put the size of our window's frame on it.
float X11ScaleWatch::fitted(float scale) {
  if (scale <= 1.0f) return scale;
  const FrameExtents extents = frame_extents_of(display_, window_).value_or(FrameExtents{});
  return scale_that_fits(scale, min_width_, min_height_, room_under(display_, frame(extents)), extents);
}

// The window's frame on the screen now: its client area's place and size
// with the decorations around it.
ScreenRect X11ScaleWatch::frame(FrameExtents extents) {
  Window child = None;
  int x = 0, y = 0;
  XTranslateCoordinates(display_, window_, root_, 0, 0, &x, &y, &child);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) attributes.width = attributes.height = 0;
  return {x - extents.left, y - extents.top, attributes.width + extents.left + extents.right,
          attributes.height + extents.top + extents.bottom};
}

void X11ScaleWatch::keep_inside(int width, int height) {
  if (!display_) return;
  const FrameExtents extents = frame_extents_of(display_, window_).value_or(FrameExtents{});
  ScreenRect now = frame(extents);
  now.width = width + extents.left + extents.right;
  now.height = height + extents.top + extents.bottom;
  const ScreenRect moved = kept_inside(now, room_under(display_, now), extents);
  if (moved.x != now.x || moved.y != now.y) x11_place_at(display_, window_, {moved.x, moved.y});
}

// Adds to what this connection already asks of `window` (SDL may ask
// for events of the root too). The window may be gone by then (a daemon
// that just quit): the error that brings is ignored.
void X11ScaleWatch::add_events(Window window, long mask) {
  XSync(display_, False);
  const XErrorTrap trap;
  XWindowAttributes attributes;
  const long current = XGetWindowAttributes(display_, window, &attributes) ? attributes.your_event_mask : 0;
  XSelectInput(display_, window, current | mask);
  XSync(display_, False);
}

void X11ScaleWatch::watch_settings_owner() {
  settings_owner_ = XGetSelectionOwner(display_, settings_selection_);
  if (settings_owner_ != None) add_events(settings_owner_, PropertyChangeMask);
}

// The scale from the daemon's Xft/DPI; none without a daemon or the value.
std::optional<float> X11ScaleWatch::settings_scale() {
  if (settings_owner_ == None) return std::nullopt;
  const std::string bytes = property(settings_owner_, settings_, AnyPropertyType);
  const auto dpi = xsettings_dpi(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (!dpi) return std::nullopt;
  return dpi_scale(*dpi, gdk_scale_);
}

// An 8-bit property's bytes; empty when it is missing or the window gone.
std::string X11ScaleWatch::property(Window window, Atom name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  XSync(display_, False);
  bool read = false;
  {
    const XErrorTrap trap;  // the reply brings the error, if any, with it
    // Settings are small; a megabyte is far more than any desktop sets.
    read = XGetWindowProperty(display_, window, name, 0, 1L << 18, False, type, &actual, &format, &items, &left,
                              &data) == Success;
  }
  std::string bytes = read && data && format == 8 ? std::string(reinterpret_cast<char*>(data), items) : "";
  if (data) XFree(data);
  return bytes;
}

}  // namespace orvane
