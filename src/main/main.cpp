// Orvane Studio Launcher: start-up.
#include "library/catalogue.h"
#include "main/launcher_app.h"
#include "main/sdl_platform.h"
#include "shell/assets.h"
#include "shell/decoded_images.h"
#include "shell/startup_stamps.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>

int main() {
  orvane::stamp("main");
  // Freed big buffers stay in the heap for the next one instead of going
  // back to the kernel: the decoded pictures and the driver's texture copies
  // are a few MiB each, and memory fetched afresh is paid again in page
  // faults. One arena, so the pixels the decoder thread frees serve the main
  // thread's uploads instead of waiting in an arena of their own.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_ARENA_MAX, 1);
  // Decode the pictures of start-up in the background, in the order they are
  // needed, while the window comes up. Each is decoded once: the app icon
  // serves the window and the tray, a game's icon its tile and its menu
  // item, the macOS badge its colour and its grey texture.
  orvane::start_decoding(orvane::startup_pictures(orvane::build_catalogue()));
  orvane::stamp("decode thread started");

  orvane::WindowOptions options;
  options.title = "Orvane Studio Launcher";
  // 1280 x 720, and never smaller; the icon when its picture decodes.
  options.width = options.min_width = 1280;
  options.height = options.min_height = 720;
  options.icon_path = orvane::kAppIconPath;
  // Run until the window closes; the quit paths end the process themselves.
  const int status = orvane::run_launcher(options, [](orvane::Platform& platform) {
    auto app = orvane::create_launcher_app(platform, orvane::default_creation_services());
    orvane::finish_decoding();
    orvane::stamp("creation done");
    return app;
  });
  // The update check may still be waiting for the service on its detached
  // thread; ending here, without the libraries' exit handlers (OpenSSL's
  // among them), cannot pull anything from under it.
  std::fflush(nullptr);
  _exit(status);
}
