// Orvane Studio Launcher: start-up.
#include "main/launcher_app.h"
#include "main/sdl_platform.h"
#include "shell/images.h"

int main() {
  orvane::WindowOptions options;
  // The window icon, when the embedded picture decodes.
  options.icon = orvane::load_rgba("branding/app_icon.png");
  // 1280 x 720, and never smaller.
  options.title = "Orvane Studio Launcher";
  options.width = options.min_width = 1280;
  options.height = options.min_height = 720;
  // Run until the window closes; the quit paths end the process themselves.
  return orvane::run_launcher(options, [](orvane::Platform& platform) {
    return orvane::create_launcher_app(platform, orvane::default_creation_services());
  });
}
