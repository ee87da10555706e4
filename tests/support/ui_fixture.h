#pragma once
// Headless frames for the screens: a real ImGui context with the launcher's
// fonts and no renderer, simulated pointer input, and probes that read the
// frame's draw lists back as shapes and the texts it showed.
#include <imgui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform.h"

namespace orvane::testing {

// Thrown by FakePlatform::exit_process so a test can see the process end.
struct ProcessExit {
  int status;
};

class FakePlatform : public Platform {
 public:
  void set_visible(bool shown) override {
    commands.push_back(shown ? "visible" : "invisible");
    pending_visible = shown;
  }
  void focus() override { commands.push_back("focus"); }
  void minimize() override { commands.push_back("minimize"); }
  void cancel_close() override { commands.push_back("cancel_close"); }
  void close() override { commands.push_back("close"); }
  bool close_requested() const override { return close_request; }
  bool window_visible() const override { return visible; }
  bool drawing() const override { return visible && draws; }
  // Window commands take effect after the frame, as in the program.
  void end_frame() {
    if (pending_visible) visible = *pending_visible;
    pending_visible.reset();
  }
  // The earliest request of the frame counts, as in the program.
  void request_repaint_after(std::chrono::nanoseconds delay) override {
    if (!repaint_after || delay < *repaint_after) repaint_after = delay;
  }
  std::optional<ImTextureID> upload_texture(const std::string& name, const std::uint8_t*, std::uint32_t width,
                                            std::uint32_t height) override;
  void release_texture(ImTextureID id) override;
  void open_url(const std::string& url) override { opened_urls.push_back(url); }
  [[noreturn]] void exit_process(int status) override { throw ProcessExit{status}; }

  bool close_request = false;
  bool visible = true;
  bool draws = true;  // false: a timed run in which the loop draws nothing
  std::optional<bool> pending_visible;
  std::optional<std::chrono::nanoseconds> repaint_after;
  std::vector<std::string> commands;
  std::vector<std::string> uploaded;  // texture names, in upload order
  std::map<std::string, ImVec2> sizes;
  std::map<std::intptr_t, std::string> live;  // id -> name of textures not yet released
  std::vector<std::string> opened_urls;

 private:
  std::intptr_t next_id_ = 1000;
};

// A shape found in the draw lists: a run of vertices of one colour.
struct Shape {
  ImVec2 min, max;      // bounds (for anti-aliased fills: the path itself)
  ImU32 colour;         // straight alpha, as ImGui holds it
  ImTextureID texture;  // the font atlas for plain fills
  ImVec2 uv_min, uv_max;
  int vertices;
  std::string window;         // the ImGui window it was drawn in
  ImVec2 clip_min, clip_max;  // the clip rectangle it was drawn under
  // The part of the bounds the clip rectangle lets through; empty (min above
  // or left of max) when the shape is clipped away entirely.
  ImVec2 visible_min() const { return ImVec2(std::max(min.x, clip_min.x), std::max(min.y, clip_min.y)); }
  ImVec2 visible_max() const { return ImVec2(std::min(max.x, clip_max.x), std::min(max.y, clip_max.y)); }
};

// What the last frame painted on top at one point.
struct Paint {
  ImU32 colour;  // straight alpha, as ImGui holds it
  ImTextureID texture;
  std::string window;
};

struct Text {
  std::string text;
  ImVec2 pos;
  float size;
  ImU32 colour;  // as the screen gave it (premultiplied where A < 255)
};

class UiHarness {
 public:
  // `scale`: device pixels per logical pixel, with the fonts rasterised for
  // it, as on a HiDPI screen.
  explicit UiHarness(ImVec2 display = ImVec2(1280, 720), float scale = 1.0f);
  ~UiHarness();
  UiHarness(const UiHarness&) = delete;
  UiHarness& operator=(const UiHarness&) = delete;

  // One frame with `body` between NewFrame and Render. A ProcessExit thrown
  // by the body ends the frame cleanly and is passed on.
  void frame(const std::function<void()>& body);

  // Pointer input, applied from the next frame on.
  void move_to(ImVec2 pos) { mouse_ = pos; }
  // move, press, release: three frames, the click lands on release.
  void click(ImVec2 pos, const std::function<void()>& body);
  void wheel(float notches, const std::function<void()>& body);
  void set_display(ImVec2 size) { display_ = size; }
  // Anti-aliased lines and fills on or off from the next frame on. Off, every
  // triangle has one colour and shapes have exact edges, which paint_at needs.
  void set_anti_aliasing(bool on);

  // Probes on the last frame.
  std::vector<Shape> shapes() const;
  std::vector<Shape> shapes_of(ImU32 straight_colour) const;
  std::optional<Shape> textured(ImTextureID id) const;
  const std::vector<Text>& texts() const { return texts_; }
  std::optional<Text> find_text(const std::string& text) const;
  // The last triangle (in drawing order, within its clip rectangle) that
  // covers `p`; meaningful with anti-aliasing off. Textures are not sampled:
  // a glyph's or an image's whole quad counts as painted.
  std::optional<Paint> paint_at(ImVec2 p) const;
  bool shows(const std::string& text) const { return find_text(text).has_value(); }

  ImTextureID font_texture() const;
  ImGuiContext* context() const { return ctx_; }

 private:
  ImGuiContext* ctx_;
  ImVec2 display_;
  float scale_;
  ImVec2 mouse_{-FLT_MAX, -FLT_MAX};
  bool mouse_down_ = false;
  float wheel_ = 0.0f;
  std::vector<Text> texts_;
  std::vector<Shape> shapes_;
};

// Nearly-equal for coordinates from float maths.
inline bool near(float a, float b, float tolerance = 0.51f) { return a - b <= tolerance && b - a <= tolerance; }

inline ImVec2 centre(ImVec2 min, ImVec2 max) { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }

// "(x0,y0)-(x1,y1)", for failure messages.
std::string describe(ImVec2 min, ImVec2 max);

// A shape of `colour` whose bounds are [min, max] (within half a pixel),
// drawn in `window` unless that is empty; the failure lists what was drawn.
::testing::AssertionResult drawn(const UiHarness& ui, ImU32 colour, ImVec2 min, ImVec2 max,
                                 const std::string& window = {});

}  // namespace orvane::testing
