#pragma once
// What the window asks of an X11 desktop, over Xlib alone: its icon, its
// place, the scale the desktop publishes (and how much of it fits the work
// area with the window manager's frame), the watch on that scale while the
// launcher runs, and a trap for X errors while SDL sets the window up.
#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pictures/images.h"
#include "platform/desktop_display.h"

namespace orvane {

// Where the user left the window, as the window manager's frame sits.
struct FramePlace {
  int x = 0;
  int y = 0;
};

// Asks the window manager to map an X11 window with its frame at `place`,
// as a program-chosen position, rather than placing it anew.
void x11_place_at(Display* display, Window window, FramePlace place);

// Whether the window manager may hand the window the keyboard focus when it
// is mapped next. A window that comes back on its own (not at the user's
// request) must not take it from the window the user is typing in: it
// carries a user time of 0, which tells the window manager that no user
// action led to it. One the user asked for carries none (SDL sets it anew
// from the user's input in the window).
void x11_focus_on_map(Display* display, Window window, bool take_focus);

// The colour the X server fills the window with where nothing is drawn yet
// (white unless told), as where the window grows before its next frame.
void x11_fill_colour(Display* display, Window window, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// SDL marks every new X11 window with a position of its own choosing (the
// screen's centre, as if the user had asked for it); the window manager
// places a window without those marks.
void let_window_manager_place(Display* display, Window window);

// The window icon as _NET_WM_ICON, every size one after the other (task
// lists and switchers pick the one that suits them), written in pieces of
// 64 KiB instead of through SDL, which keeps a copy of one picture for the
// rest of the run.
void write_x11_icon(Display* display, Window window, std::span<const RgbaImage> sizes);

// X11 leaves scaling to each program: the scale the desktop publishes in the
// root window's resources (Xft.dpi) and GDK_SCALE, lowered until the minimum
// window with its frame fits the work area. Read over a connection of our
// own before the window exists, so that the window is created at its size
// (SDL shows its own connection only with a window). Only for SDL's X11
// driver: the caller asks for 1 elsewhere.
// `gdk_scale` is GDK_SCALE as the process started with it, which wins.
float x11_desktop_scale(int min_width, int min_height, std::optional<std::string_view> gdk_scale);

// Notices when the X11 desktop's scale changes while the launcher runs, from
// either place a desktop publishes it: the root window's RESOURCE_MANAGER
// (Xft.dpi, rewritten by a settings daemon or xrdb) and the XSETTINGS
// daemon's Xft/DPI (a property on the window that owns the screen's
// _XSETTINGS_S<n> selection; a new daemon announces itself with a MANAGER
// message to the root window). Whichever changed last gives the scale,
// lowered as at start-up until the minimum window with its frame fits the
// work area. It is handed the X events of the window's own connection.
class X11ScaleWatch {
 public:
  // A watch that sees nothing (not on X11).
  X11ScaleWatch() = default;
  X11ScaleWatch(Display* display, Window window, int min_width, int min_height, std::optional<std::string> gdk_scale);

  // Whether it watches anything.
  bool active() const { return display_ != nullptr; }
  // The desktop's scale, when `event` says it was published anew: held, as
  // at start-up, to what fits the room of the monitor the window is on.
  std::optional<float> changed(const XEvent& x);
  // Once the window was given its new size (`width` x `height` device
  // pixels), moves it back into its monitor's room where it grew out of it,
  // as a window manager places a new window.
  void keep_inside(int width, int height);

 private:
  float fitted(float scale);
  ScreenRect frame(FrameExtents extents);
  void add_events(Window window, long mask);
  void watch_settings_owner();
  std::optional<float> settings_scale();
  std::string property(Window window, Atom name, Atom type);

  int min_width_ = 0;
  int min_height_ = 0;
  std::optional<std::string> gdk_scale_;
  Display* display_ = nullptr;
  Window window_ = None;
  Window root_ = None;
  Atom settings_selection_ = None;
  Atom settings_ = None;
  Atom manager_ = None;
  Window settings_owner_ = None;
};

// For as long as it lives, a failed X request is let pass instead of going
// to Xlib's default handler, which prints it and ends the process: while the
// window and its OpenGL context are made (SDL probes the GLX extensions with
// a context of its own and no handler; when the driver cannot be loaded that
// probe fails on the server, and whatever matters fails again in SDL's own
// calls, which report it), and around requests about windows that may be
// gone (another program's). Errors arrive late: sync the connection before
// it ends.
class XErrorTrap {
 public:
  XErrorTrap() : previous_(XSetErrorHandler(&XErrorTrap::let_pass)) {}
  ~XErrorTrap() { XSetErrorHandler(previous_); }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

 private:
  static int let_pass(Display*, XErrorEvent*) { return 0; }
  XErrorHandler previous_;
};

}  // namespace orvane
