#pragma once
// What the desktop asks of the window: which display server to talk to, and
// on X11, which scale to draw at. X11 leaves scaling to each program; on
// Wayland SDL reports the scale through the drawable size itself.
#include <imgui.h>

#include <optional>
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

// The room a screen gives windows (its work area: the screen less the
// panels), and what the window manager adds around a window (title bar,
// borders), both in device pixels.
struct ScreenRoom {
  int width = 0;
  int height = 0;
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
// the minimum at 1 still gets the minimum). A room of unknown size (0) takes
// the desktop's scale as it is.
float scale_that_fits(float desktop, int min_width, int min_height, ScreenRoom room, FrameExtents frame);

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
