#pragma once
// The seam between the launcher and its window system. The frame routine and
// every screen talk to the platform only through this interface, so they run
// headless in tests against a fake.
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// Where the window is on the screen, for assistive technologies.
struct WindowPlacement {
  int x = 0, y = 0;           // top left of the client area on the screen, device pixels (0, 0 where unknown: Wayland)
  int width = 0, height = 0;  // client area, device pixels
  float scale = 1.0f;         // device pixels per logical pixel
  bool active = false;        // the window has the keyboard focus
  bool operator==(const WindowPlacement&) const = default;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Window (viewport) commands; they take effect after the current frame.
  virtual void set_visible(bool visible) = 0;
  virtual void focus() = 0;
  virtual void minimize() = 0;      // iconifies the window through the window manager
  virtual void cancel_close() = 0;  // keeps the window open after a close request
  virtual void close() = 0;         // ends the event loop normally

  // True when the window's close was requested by this frame's input.
  virtual bool close_requested() const = 0;

  // False while the window is hidden to the notification area: frames then
  // take tray events and the update result but draw nothing.
  virtual bool window_visible() const = 0;

  // Where the window is now; a fake window is at the origin, inactive.
  virtual WindowPlacement window_placement() const { return {}; }
  // False when this run of the frame routine draws nothing: the window is
  // hidden, or the run is a timed one with no input to answer, and the
  // window keeps the picture it has. A run that draws nothing but changes
  // what would be drawn asks for a repaint at once.
  virtual bool drawing() const { return window_visible(); }

  // Run the frame routine again after `delay` at the latest.
  virtual void request_repaint_after(std::chrono::nanoseconds delay) = 0;

  // Texture upload: straight-alpha RGBA, linear min/mag filtering, clamp to
  // edge, no mipmaps. Nothing when the upload fails.
  virtual std::optional<ImTextureID> upload_texture(const std::string& name, const std::uint8_t* rgba,
                                                    std::uint32_t width, std::uint32_t height) = 0;
  virtual void release_texture(ImTextureID id) = 0;

  // Asks the desktop to open a web address in the default browser; the
  // outcome is not reported.
  virtual void open_url(const std::string& url) = 0;

  // Ends the process at once with this status (temporary files removed first).
  [[noreturn]] virtual void exit_process(int status) = 0;
};

}  // namespace orvane
