// The desktop scale as the X server publishes it: the root window's resource
// string, read over a connection of our own before the window exists (SDL
// shows no display handle until then).
#include <X11/Xlib.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "main/desktop_display.h"

namespace orvane {

float read_x11_desktop_scale() {
  std::optional<std::string_view> gdk_scale;
  if (const char* value = std::getenv("GDK_SCALE")) gdk_scale = value;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return desktop_scale({}, gdk_scale);
  // Filled in by XOpenDisplay from RESOURCE_MANAGER on the first screen's
  // root window; null when nobody set any resources.
  const char* resources = XResourceManagerString(display);
  const float scale = desktop_scale(resources ? resources : "", gdk_scale);
  XCloseDisplay(display);
  return scale;
}

}  // namespace orvane
