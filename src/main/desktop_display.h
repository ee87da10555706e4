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
