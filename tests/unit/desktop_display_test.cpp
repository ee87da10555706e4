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
      // Side and bottom borders may hang over the screen's own edges, never
      // the title bar: a 200 % and a 300 % laptop get their full scale.
      {2.0f, {2560, 1600, 0, 0, true, true, true}, openbox, 2.0f},
      {3.0f, {3840, 2400, 0, 0, true, true, true}, openbox, 3.0f},
      {2.0f, {2560, 1600}, openbox, 1.75f},                           // another monitor or a panel beyond
      {2.0f, {2560, 1600, 0, 0, true, false, true}, openbox, 1.75f},  // one side only: 2561
      {2.0f, {2560, 1450, 0, 0, true, true, true}, openbox, 1.75f},   // the title bar does not fit
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.desktop << "x in " << c.room.width << "x" << c.room.height);
    EXPECT_EQ(scale_that_fits(c.desktop, 1280, 720, c.room, c.frame), c.scale);
  }
}

// Two monitors side by side (1600 x 1200 and 1920 x 1200), a panel along
// the bottom of both (40 rows), as the work area says.
const ScreenRect kLeft{0, 0, 1600, 1200};
const ScreenRect kRight{1600, 0, 1920, 1200};
const ScreenRect kBoth[] = {kLeft, kRight};
const ScreenRect kScreen{0, 0, 3520, 1200};

TEST(Monitors, TheWindowsMonitorAndItsRoom) {
  // The pointer's monitor; the first when the pointer is on none.
  EXPECT_EQ(monitor_at(kBoth, 100, 100, kScreen), kLeft);
  EXPECT_EQ(monitor_at(kBoth, 1600, 1199, kScreen), kRight);
  EXPECT_EQ(monitor_at(kBoth, 5000, 100, kScreen), kLeft);
  EXPECT_EQ(monitor_at({}, 5000, 100, kScreen), kScreen);
  // The monitor holding most of a window; the first when none holds any.
  EXPECT_EQ(monitor_under(kBoth, {1000, 100, 1282, 742}, kScreen), kRight);
  EXPECT_EQ(monitor_under(kBoth, {200, 100, 1282, 742}, kScreen), kLeft);
  EXPECT_EQ(monitor_under(kBoth, {4000, 100, 10, 10}, kScreen), kLeft);
  EXPECT_EQ(monitor_under({}, {200, 100, 10, 10}, kScreen), kScreen);

  struct RoomCase {
    ScreenRect monitor;
    ScreenRect work_area;
    int x, y, width, height;
    bool open_left, open_right, open_bottom;
  };
  const RoomCase cases[] = {
      // The work area spans both monitors: each room is its own monitor.
      {kLeft, kScreen, 0, 0, 1600, 1200, true, false, true},
      {kRight, kScreen, 1600, 0, 1920, 1200, false, true, true},
      // A panel along the bottom: no border may hang over it.
      {kLeft, {0, 0, 3520, 1160}, 0, 0, 1600, 1160, true, false, false},
      // A panel on the left of the left monitor.
      {kLeft, {48, 0, 3472, 1200}, 48, 0, 1552, 1200, false, false, true},
      // A work area that leaves the monitor nothing: the whole monitor.
      {kRight, {0, 0, 1600, 1200}, 1600, 0, 1920, 1200, false, true, true},
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.monitor.x << " " << c.work_area.width << "x" << c.work_area.height);
    const ScreenRoom room = room_on(c.monitor, kBoth, c.work_area);
    EXPECT_EQ((ScreenRect{room.x, room.y, room.width, room.height}), (ScreenRect{c.x, c.y, c.width, c.height}));
    EXPECT_EQ(room.open_left, c.open_left);
    EXPECT_EQ(room.open_right, c.open_right);
    EXPECT_EQ(room.open_bottom, c.open_bottom);
  }
  // One monitor above the other: the upper one's bottom edge is shared.
  const ScreenRect stacked[] = {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}};
  EXPECT_FALSE(room_on(stacked[0], stacked, {0, 0, 1920, 2160}).open_bottom);
  EXPECT_TRUE(room_on(stacked[1], stacked, {0, 0, 1920, 2160}).open_bottom);
}

TEST(Monitors, AGrownWindowIsMovedBackIntoItsRoom) {
  const FrameExtents openbox{1, 1, 20, 1};
  const ScreenRoom full_hd{1920, 1080, 0, 0, true, true, true};
  struct MoveCase {
    ScreenRect frame;
    ScreenRoom room;
    int x, y;
  };
  const MoveCase cases[] = {
      {{599, 300, 1602, 922}, full_hd, 318, 158},                         // grown from (600,320) at 1x to 1.25x
      {{100, 50, 1602, 922}, full_hd, 100, 50},                           // still inside: stays
      {{0, 0, 2562, 1462}, {2560, 1600, 0, 0, true, true, true}, -1, 0},  // 2x on 2560 x 1600
      {{-30, -40, 1602, 922}, full_hd, 0, 0},                             // the title bar back on the screen
      // On the right monitor, which the left one adjoins.
      {{3000, 200, 1602, 922}, room_on(kRight, kBoth, kScreen), 1918, 200},
      {{1500, 200, 1602, 922}, room_on(kRight, kBoth, kScreen), 1600, 200},
      // Larger than the room: the title bar and the left side win.
      {{500, 500, 2000, 1300}, {1920, 1040}, 0, 0},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame.x << "," << c.frame.y);
    const ScreenRect moved = kept_inside(c.frame, c.room, openbox);
    EXPECT_EQ(moved.x, c.x);
    EXPECT_EQ(moved.y, c.y);
    EXPECT_EQ(moved.width, c.frame.width);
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
