// Which display server the launcher asks SDL for, the scale an X11 desktop
// publishes, and the logical pixels the frames are drawn in.
#include "platform/desktop_display.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <optional>
#include <string>
#include <vector>

namespace orvane {
namespace {

const std::vector<std::string> kSdlDrivers = {"x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev"};

TEST(VideoDriverOrder, WaylandFirstOnlyWhenTheSessionHasAWaylandDisplay) {
  EXPECT_EQ(video_driver_order(kSdlDrivers, true), "wayland,x11,KMSDRM,offscreen,dummy,evdev");
  // No Wayland display: its probe is never run (it prints on standard error
  // when there is no runtime folder either).
  EXPECT_EQ(video_driver_order(kSdlDrivers, false), "x11,KMSDRM,offscreen,dummy,evdev");
  // An SDL built without Wayland.
  EXPECT_EQ(video_driver_order({"x11", "offscreen"}, true), "wayland,x11,offscreen");
  EXPECT_EQ(video_driver_order({"wayland"}, false), "");
}

struct ScaleCase {
  const char* resources;
  std::optional<const char*> gdk_scale;
  float scale;
};

TEST(DesktopScale, FromXftDpiAndGdkScale) {
  const ScaleCase cases[] = {
      // Xft.dpi / 96, as the desktop's settings daemon writes it.
      {"Xft.dpi:\t96\n", std::nullopt, 1.0f},
      {"Xft.dpi:\t192\n", std::nullopt, 2.0f},
      {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", std::nullopt, 1.5f},
      {"Xft.dpi: 120", std::nullopt, 1.25f},                  // no line end, one space
      {"Xft.dpi:\t192.0\r\n", std::nullopt, 2.0f},            // fractional notation
      {"Xft.dpi:\t100\n", std::nullopt, 1.0f},                // a font tweak, not a scale
      {"Xft.dpi:\t96\nXft.dpi:\t192\n", std::nullopt, 2.0f},  // the last one wins
      {"*.dpi:\t192\nXft.dpiX:\t192\n", std::nullopt, 1.0f},  // other names
      {"", std::nullopt, 1.0f},
      // Held to 1..4.
      {"Xft.dpi:\t48\n", std::nullopt, 1.0f},
      {"Xft.dpi:\t960\n", std::nullopt, 4.0f},
      // Anything unparsable is 1.
      {"Xft.dpi:\tlarge\n", std::nullopt, 1.0f},
      {"Xft.dpi:\t192dpi\n", std::nullopt, 1.0f},
      {"Xft.dpi:\t\n", std::nullopt, 1.0f},
      {"Xft.dpi:\t-192\n", std::nullopt, 1.0f},
      {"Xft.dpi:\t0\n", std::nullopt, 1.0f},
      {"Xft.dpi:\tinf\n", std::nullopt, 1.0f},
      {"Xft.dpi:\tnan\n", std::nullopt, 1.0f},
      // GDK_SCALE wins when set; an empty one counts as unset.
      {"Xft.dpi:\t96\n", "2", 2.0f},
      {"Xft.dpi:\t192\n", "1", 1.0f},
      {"", "1.5", 1.5f},
      {"", "3", 3.0f},
      {"", "9", 4.0f},
      {"Xft.dpi:\t192\n", "", 2.0f},
      {"Xft.dpi:\t192\n", "two", 1.0f},
      {"Xft.dpi:\t192\n", "0", 1.0f},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.resources << "\" GDK_SCALE=" << c.gdk_scale.value_or("(unset)"));
    std::optional<std::string_view> gdk;
    if (c.gdk_scale) gdk = *c.gdk_scale;
    EXPECT_EQ(desktop_scale(c.resources, gdk), c.scale);
  }
}

struct FitCase {
  float desktop;
  ScreenRoom room;
  FrameExtents frame;
  float scale;
};

TEST(ScaleThatFits, LargestQuarterStepWhoseMinimumWindowFitsTheWorkArea) {
  const FrameExtents openbox{1, 1, 20, 1};
  const FitCase cases[] = {
      {2.0f, {2800, 1600}, openbox, 2.0f},   // room enough
      {2.0f, {1920, 1080}, openbox, 1.25f},  // 1.5 would be 1920 wide plus the borders
      {2.0f, {1922, 1101}, openbox, 1.5f},   // exactly room for 1.5 with its frame
      {3.0f, {1920, 1080}, openbox, 1.25f},  // GDK_SCALE=3 on a full HD screen
      {3.0f, {3840, 2160}, {}, 3.0f},        // no decorations: the whole screen
      {3.0f, {3840, 2160}, openbox, 2.75f},
      {1.75f, {2560, 1400}, {0, 0, 30, 0}, 1.75f},  // a panel takes 40 rows: 1260 + 30 still fit
      {1.75f, {2560, 1280}, {0, 0, 30, 0}, 1.5f},
      {2.0f, {3000, 1200}, openbox, 1.5f},  // the height decides
      // Never below 1, even when the minimum does not fit at 1.
      {2.0f, {1280, 720}, openbox, 1.0f},
      {1.0f, {1024, 768}, openbox, 1.0f},
      {1.0f, {800, 600}, {}, 1.0f},
      // A room of unknown size leaves the desktop's scale.
      {2.0f, {0, 0}, openbox, 2.0f},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.desktop << "x in " << c.room.width << "x" << c.room.height);
    EXPECT_EQ(scale_that_fits(c.desktop, 1280, 720, c.room, c.frame), c.scale);
  }
}

TEST(DevicePixels, LogicalLengthsTimesTheScale) {
  EXPECT_EQ(device_pixels(1280, 1.0f), 1280);
  EXPECT_EQ(device_pixels(1280, 2.0f), 2560);
  EXPECT_EQ(device_pixels(720, 2.0f), 1440);
  EXPECT_EQ(device_pixels(1280, 1.25f), 1600);
  EXPECT_EQ(device_pixels(721, 1.5f), 1082);  // rounded, not cut
}

TEST(LogicalPixels, TheWindowAndThePointerInLogicalUnits) {
  struct Case {
    float scale;
    ImVec2 size, pointer;  // as the SDL backend set them
    ImVec2 logical_size, fb_scale, logical_pointer;
  };
  const Case cases[] = {
      {2.0f, {2560, 1440}, {1624, 1208}, {1280, 720}, {2, 2}, {812, 604}},
      {1.5f, {1920, 1080}, {3, 3}, {1280, 720}, {1.5f, 1.5f}, {2, 2}},
      // Nothing changes at 1.
      {1.0f, {1281, 721}, {3.5f, 7.25f}, {1281, 721}, {1, 1}, {3.5f, 7.25f}},
      // A pointer outside the window stays outside.
      {2.0f, {2560, 1440}, {-FLT_MAX, -FLT_MAX}, {1280, 720}, {2, 2}, {-FLT_MAX, -FLT_MAX}},
  };
  ImGuiContext* context = ImGui::CreateContext();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", pointer " << c.pointer.x);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = c.size;
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.MousePos = c.pointer;
    use_logical_pixels(io, c.scale);
    EXPECT_EQ(io.DisplaySize.x, c.logical_size.x);
    EXPECT_EQ(io.DisplaySize.y, c.logical_size.y);
    EXPECT_EQ(io.DisplayFramebufferScale.x, c.fb_scale.x);
    EXPECT_EQ(io.DisplayFramebufferScale.y, c.fb_scale.y);
    EXPECT_EQ(io.MousePos.x, c.logical_pointer.x);
    EXPECT_EQ(io.MousePos.y, c.logical_pointer.y);
  }
  ImGui::DestroyContext(context);
}

}  // namespace
}  // namespace orvane
