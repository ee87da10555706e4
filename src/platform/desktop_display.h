#pragma once
// What the desktop asks of the window: which display server to talk to, and
// on X11, which scale to draw at. X11 leaves scaling to each program; on
// Wayland SDL reports the scale through the drawable size itself.
#include <imgui.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The display back-ends to try, in order, as one comma-separated list, from
// the ones the SDL build knows (in its own order). With a Wayland display in
// the session, Wayland comes first and X11 (through Xwayland) is the
// fallback; without one, Wayland is left out altogether, so that its probe
// cannot print anything when there is no display at all.
std::string video_driver_order(const std::vector<std::string>& compiled, bool wayland_display);

// The scale an X11 desktop publishes, from the resource string of the root
// window (RESOURCE_MANAGER, e.g. "Xft.dpi:\t192\n", 96 dpi being 1) and
// GDK_SCALE, which wins when set and not empty. Integer or fractional;
// rounded to the nearest quarter, so that a font-size tweak such as 100 dpi
// leaves the window alone; held to 1..4. A value that does not parse is 1.
float desktop_scale(std::string_view resources, std::optional<std::string_view> gdk_scale);

// A rectangle of the screen, in device pixels from the root's corner.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The room a monitor gives windows (its part of the work area: the monitor
// less the panels) and where it is, and what the window manager adds around
// a window (title bar, borders), all in device pixels. An open edge of the
// room is one of the screen's own, with neither a panel nor another monitor
// beyond it: a thin border may hang over it unseen.
struct ScreenRoom {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  bool open_left = false;
  bool open_right = false;
  bool open_bottom = false;
};
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// The scale to draw at: the largest quarter step at or below the desktop's
// scale at which the minimum window (`min_width` x `min_height` logical
// pixels) with its frame fits the room, never below 1 (a screen smaller than
// the minimum at 1 still gets the minimum). The title bar must fit; a side or
// bottom border may hang over an open edge (a 2560 x 1600 laptop at 2x). A
// room of unknown size (0) takes the desktop's scale as it is.
float scale_that_fits(float desktop, int min_width, int min_height, ScreenRoom room, FrameExtents frame);

// The monitor that holds `point` (the pointer: where a window manager puts
// a new window), else the first; the whole of `screen` without monitors.
ScreenRect monitor_at(std::span<const ScreenRect> monitors, int x, int y, ScreenRect screen);

// The monitor that holds most of `window`, else the first; the whole of
// `screen` without monitors.
ScreenRect monitor_under(std::span<const ScreenRect> monitors, ScreenRect window, ScreenRect screen);

// The room `monitor` gives windows: its part of the work area (the whole
// monitor when the work area leaves none of it), with its open edges.
ScreenRoom room_on(ScreenRect monitor, std::span<const ScreenRect> monitors, ScreenRect work_area);

// Where a window's frame (`frame`: its corner and its size with the
// decorations) goes so that it stays in `room`, moved as little as may be:
// the title bar always inside, a side or bottom border over an open edge
// only when the frame is larger than the room.
ScreenRect kept_inside(ScreenRect frame, ScreenRoom room, FrameExtents extents);

// A window length in device pixels for a length in logical pixels.
int device_pixels(int logical, float scale);

// Turns what the SDL backend put into `io` for this frame (the window's size
// and the pointer, both in device pixels on X11) into logical pixels, with
// the framebuffer scale carrying the difference. Nothing changes at 1.
void use_logical_pixels(ImGuiIO& io, float scale);

// The scale for a desktop's dots per inch as its settings daemon publishes
// them (XSETTINGS Xft/DPI), with GDK_SCALE winning and the same rounding
// and limits as desktop_scale.
float dpi_scale(double dpi, std::optional<std::string_view> gdk_scale);

}  // namespace orvane
