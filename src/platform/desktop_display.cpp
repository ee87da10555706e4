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
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// A positive finite number and nothing else around it.
std::optional<double> parse_positive(std::string_view text) {
  text = trim_blanks(text);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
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
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && trim_blanks(line.substr(0, colon)) == name) found = line.substr(colon + 1);
  }
  return found;
}

float held(double scale) {
  const double quarters = std::round(scale * 4.0) / 4.0;
  return static_cast<float>(std::clamp(quarters, double{kMinScale}, double{kMaxScale}));
}

}  // namespace

std::string video_driver_order(const std::vector<std::string>& compiled, bool wayland_display) {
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
    return scale ? held(*scale) : 1.0f;
  }
  const auto dpi_text = resource(resources, "Xft.dpi");
  if (!dpi_text) return 1.0f;
  const auto dpi = parse_positive(*dpi_text);
  return dpi ? held(*dpi / kBaseDpi) : 1.0f;
}

float scale_that_fits(float desktop, int min_width, int min_height, ScreenRoom room, FrameExtents frame) {
  if (room.width <= 0 || room.height <= 0) return desktop;
  const auto fits = [&](float scale) {
    return device_pixels(min_width, scale) + frame.left + frame.right <= room.width &&
           device_pixels(min_height, scale) + frame.top + frame.bottom <= room.height;
  };
  float scale = std::floor(desktop * 4.0f) / 4.0f;
  while (scale > kMinScale && !fits(scale)) scale -= 0.25f;
  return std::max(scale, kMinScale);
}

int device_pixels(int logical, float scale) {
  return static_cast<int>(std::lround(static_cast<double>(logical) * scale));
}

void use_logical_pixels(ImGuiIO& io, float scale) {
  if (scale == 1.0f || scale <= 0.0f) return;
  io.DisplaySize = ImVec2(io.DisplaySize.x / scale, io.DisplaySize.y / scale);
  io.DisplayFramebufferScale = ImVec2(io.DisplayFramebufferScale.x * scale, io.DisplayFramebufferScale.y * scale);
  // The backend marks a pointer outside the window with -FLT_MAX; that stays.
  if (ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = ImVec2(io.MousePos.x / scale, io.MousePos.y / scale);
}

float dpi_scale(double dpi, std::optional<std::string_view> gdk_scale) {
  if (gdk_scale && !gdk_scale->empty()) return desktop_scale({}, gdk_scale);
  return std::isfinite(dpi) && dpi > 0.0 ? held(dpi / kBaseDpi) : 1.0f;
}

}  // namespace orvane
