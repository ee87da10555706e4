/*
 * Works out how a window sits on an X11 or Wayland desktop. It chooses the order of SDL video
 * drivers and reads a drawing scale from GDK_SCALE, Xft.dpi or XSETTINGS, rounding every scale
 * with held(). It also picks a monitor from the pointer or from a window, finds the room that
 * monitor's share of the work area gives, lowers the scale until the minimum window fits that
 * room, and keeps a frame inside it. use_logical_pixels then converts each frame's ImGui input to
 * the chosen scale.
 */
#include "platform/desktop_display.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvane {

namespace {

constexpr float kMinScale = 1.0f;
constexpr float kMaxScale = 4.0f;
constexpr double kBaseDpi = 96.0;

std::string_view trim_blanks(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Trailing carriage returns are also dropped, so resource lines ending in CRLF still parse; a
  // string that is all blanks gives an empty view.
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// A positive finite number and nothing else around it.
std::optional<double> parse_positive(std::string_view text) {
  text = trim_blanks(text);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // from_chars accepts "inf" and "nan", so those are rejected here along with zero and negative
  // values.
  if (!std::isfinite(value) || value <= 0.0) return std::nullopt;
  return value;
}

// The value of `name` in an X resource string ("name:\tvalue" lines); the
// last line wins, as it does for the resource manager.
std::optional<std::string_view> resource(std::string_view resources, std::string_view name) {
  std::optional<std::string_view> found;
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    // A last line without a newline is still read, and the loop then ends on the empty rest.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const auto colon = line.find(':');
    // Only the name is compared after trimming; the value keeps its leading tab, which
    // parse_positive strips.
    if (colon != std::string_view::npos && trim_blanks(line.substr(0, colon)) == name) found = line.substr(colon + 1);
  }
  return found;
}

float held(double scale) {
  // Rounds to the nearest quarter, then clamps: 100 dpi gives 1.0417, which becomes 4.17, then 4,
  // then 1.0; 1.9 becomes 7.6, then 8, then 2.0; 0.5 is raised to 1.
  const double quarters = std::round(scale * 4.0) / 4.0;
  return static_cast<float>(std::clamp(quarters, double{kMinScale}, double{kMaxScale}));
}

}  // namespace

std::string video_driver_order(const std::vector<std::string>& compiled, bool wayland_display) {
  // For compiled {x11, wayland, kmsdrm}, a Wayland display gives "wayland,x11,kmsdrm" and none
  // gives "x11,kmsdrm".
  std::string order = wayland_display ? "wayland" : "";
  for (const std::string& name : compiled) {
    if (name == "wayland") continue;
    if (!order.empty()) order += ',';
    order += name;
  }
  return order;
}

float desktop_scale(std::string_view resources, std::optional<std::string_view> gdk_scale) {
  if (gdk_scale && !gdk_scale->empty()) {
    const auto scale = parse_positive(*gdk_scale);
    // A GDK_SCALE that is set but does not parse gives 1; Xft.dpi is not consulted then.
    return scale ? held(*scale) : 1.0f;
  }
  const auto dpi_text = resource(resources, "Xft.dpi");
  if (!dpi_text) return 1.0f;
  const auto dpi = parse_positive(*dpi_text);
  // For example, Xft.dpi 192 gives 192 / 96 = 2.
  return dpi ? held(*dpi / kBaseDpi) : 1.0f;
}

float scale_that_fits(float desktop, int min_width, int min_height, ScreenRoom room, FrameExtents frame) {
  if (room.width <= 0 || room.height <= 0) return desktop;
  // Side and bottom borders count only on edges that are not open; the title bar (frame.top)
  // always counts.
  const int sides = (room.open_left ? 0 : frame.left) + (room.open_right ? 0 : frame.right);
  const int bottom = room.open_bottom ? 0 : frame.bottom;
  const auto fits = [&](float scale) {
    return device_pixels(min_width, scale) + sides <= room.width &&
           device_pixels(min_height, scale) + frame.top + bottom <= room.height;
  };
  // The desktop scale is first floored to a quarter. A 760-pixel-high minimum at 2.0 with a
  // 37-pixel frame needs 1557 rows; in a 1550-row room it steps down to 1.75, which needs 1367.
  float scale = std::floor(desktop * 4.0f) / 4.0f;
  while (scale > kMinScale && !fits(scale)) scale -= 0.25f;
  // When even scale 1 does not fit, 1 is still returned.
  return std::max(scale, kMinScale);
}

namespace {

int overlap(int a, int a_length, int b, int b_length) {
  // Intervals are half-open, so ranges that only touch, such as [0,100) and [100,200), overlap by
  // 0.
  return std::max(0, std::min(a + a_length, b + b_length) - std::max(a, b));
}

int shared_area(ScreenRect a, ScreenRect b) {
  return overlap(a.x, a.width, b.x, b.width) * overlap(a.y, a.height, b.y, b.height);
}

// Whether another monitor lies right beyond one edge of `monitor` (0 left,
// 1 right, 2 bottom), so that a window hanging over that edge shows there.
bool neighbour_beyond(ScreenRect monitor, std::span<const ScreenRect> monitors, int side) {
  for (const ScreenRect& other : monitors) {
    // An identical rectangle, such as a mirrored output, is not counted as a neighbour.
    if (other == monitor) continue;
    const bool rows = overlap(other.y, other.height, monitor.y, monitor.height) > 0;
    const bool columns = overlap(other.x, other.width, monitor.x, monitor.width) > 0;
    // Touching counts here: a monitor ending exactly at monitor.x still lies beyond the left edge.
    if (side == 0 && rows && other.x < monitor.x && other.x + other.width >= monitor.x) return true;
    if (side == 1 && rows && other.x + other.width > monitor.x + monitor.width && other.x <= monitor.x + monitor.width)
      return true;
    if (side == 2 && columns && other.y + other.height > monitor.y + monitor.height &&
        other.y <= monitor.y + monitor.height)
      return true;
  }
  return false;
}

}  // namespace

ScreenRect monitor_at(std::span<const ScreenRect> monitors, int x, int y, ScreenRect screen) {
  for (const ScreenRect& monitor : monitors)
    if (x >= monitor.x && x < monitor.x + monitor.width && y >= monitor.y && y < monitor.y + monitor.height)
      return monitor;
  // A point on no monitor falls back to the first monitor.
  return monitors.empty() ? screen : monitors.front();
}

ScreenRect monitor_under(std::span<const ScreenRect> monitors, ScreenRect window, ScreenRect screen) {
  if (monitors.empty()) return screen;
  // max_element keeps the first of several equal areas.
  const auto most = std::ranges::max_element(monitors, [&](const ScreenRect& a, const ScreenRect& b) {
    return shared_area(a, window) < shared_area(b, window);
  });
  return shared_area(*most, window) > 0 ? *most : monitors.front();
}

ScreenRoom room_on(ScreenRect monitor, std::span<const ScreenRect> monitors, ScreenRect work_area) {
  ScreenRect area = monitor;
  const int left = std::max(monitor.x, work_area.x);
  const int top = std::max(monitor.y, work_area.y);
  const int right = std::min(monitor.x + monitor.width, work_area.x + work_area.width);
  const int bottom = std::min(monitor.y + monitor.height, work_area.y + work_area.height);
  // The room is the overlap of the monitor and the work area; if they do not overlap, the whole
  // monitor is used.
  if (right > left && bottom > top) area = {left, top, right - left, bottom - top};
  ScreenRoom room{area.width, area.height, area.x, area.y};
  // An edge is open only where no panel cuts the work area short of it and no other monitor lies
  // beyond it.
  room.open_left = area.x == monitor.x && !neighbour_beyond(monitor, monitors, 0);
  room.open_right = area.x + area.width == monitor.x + monitor.width && !neighbour_beyond(monitor, monitors, 1);
  room.open_bottom = area.y + area.height == monitor.y + monitor.height && !neighbour_beyond(monitor, monitors, 2);
  return room;
}

ScreenRect kept_inside(ScreenRect frame, ScreenRoom room, FrameExtents extents) {
  // Along one axis: as far as the far end allows, then no further than the
  // near end (which wins when the frame is larger than the room). Borders
  // hang over open edges only when the frame is larger than the room.
  const auto along = [](int at, int length, int start, int room_length, int near_slack, int far_slack) {
    const bool larger = length > room_length;
    // Room 0..1000 and a 400-wide frame at 800 give last = 600, so it moves to 600. A 1100-wide
    // frame with slack 5 on both sides gives last = -95, and the near limit -5 wins.
    const int last = start + room_length + (larger ? far_slack : 0) - length;
    return std::max(std::min(at, last), start - (larger ? near_slack : 0));
  };
  frame.x = along(frame.x, frame.width, room.x, room.width, room.open_left ? extents.left : 0,
                  room.open_right ? extents.right : 0);
  // The top gets no slack, so the title bar always stays inside the room.
  frame.y = along(frame.y, frame.height, room.y, room.height, 0, room.open_bottom ? extents.bottom : 0);
  return frame;
}

int device_pixels(int logical, float scale) {
  // Computed in double and rounded half away from zero: 801 at 1.25 is 1001.25, which gives 1001.
  return static_cast<int>(std::lround(static_cast<double>(logical) * scale));
}

void use_logical_pixels(ImGuiIO& io, float scale) {
  // A scale of zero or below is ignored, which keeps the divisions below safe.
  if (scale == 1.0f || scale <= 0.0f) return;
  io.DisplaySize = ImVec2(io.DisplaySize.x / scale, io.DisplaySize.y / scale);
  // DisplaySize times DisplayFramebufferScale stays the same, so the framebuffer keeps its
  // device-pixel size.
  io.DisplayFramebufferScale = ImVec2(io.DisplayFramebufferScale.x * scale, io.DisplayFramebufferScale.y * scale);
  // The backend marks a pointer outside the window with -FLT_MAX; that stays.
  if (ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = ImVec2(io.MousePos.x / scale, io.MousePos.y / scale);
}

float dpi_scale(double dpi, std::optional<std::string_view> gdk_scale) {
  // GDK_SCALE is parsed through desktop_scale with no resources, so an unparsable value gives 1.
  if (gdk_scale && !gdk_scale->empty()) return desktop_scale({}, gdk_scale);
  // 144 dpi gives 1.5; NaN, infinity or a value of zero or below gives 1.
  return std::isfinite(dpi) && dpi > 0.0 ? held(dpi / kBaseDpi) : 1.0f;
}

}  // namespace orvane
