#pragma once
// The SDL2 + OpenGL 3 window and event loop: the only code that knows SDL.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/launcher_app.h"
#include "shell/platform.h"
#include "shell/images.h"

namespace orvane {

struct WindowOptions {
  std::string title;
  int width = 1280;
  int height = 720;
  int min_width = 1280;
  int min_height = 720;
  std::string icon_path;  // embedded picture for the window icon; none when it does not decode
  DecodeQueue* pictures = nullptr;  // where the icon is taken from (see take_decoded)
};

using CreateApp = std::function<std::unique_ptr<LauncherApp>(Platform&)>;

// Opens the window, creates the state and runs frames until the window is
// closed. Returns the process exit status: 0 on a normal close, 1 (after
// "Error: <reason>" on standard error) when the window or its OpenGL context
// cannot be created.
int run_launcher(const WindowOptions& options, const CreateApp& create_app);

}  // namespace orvane
