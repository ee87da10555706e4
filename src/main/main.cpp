// Orvane Studio Launcher: start-up, shared by the programs built from it
// (the product's main() is in program_main.cpp).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "accessibility/atspi_bridge.h"
#include "accessibility/reader_link.h"
#include "app/launcher_app.h"
#include "base/session_bus.h"
#include "base/spare_threads.h"
#include "base/start_up_heap.h"
#include "base/startup_stamps.h"
#include "base/thread_reserve.h"
#include "library/catalogue.h"
#include "main/program.h"
#include "pictures/assets.h"
#include "pictures/decoded_images.h"
#include "platform/sdl_platform.h"
#include "shell/frame_description.h"
#include "tray/tray.h"

void orvane::run_program(const ProgramParts& parts) {
  orvane::stamp("main");
  // With no session bus to be found, SDL, GTK and GIO would each have D-Bus
  // autolaunch one that outlives the launcher, and a bus that takes
  // connections but never answers would hold the window back for good:
  // they are told there is none.
  orvane::keep_buses_from_holding_up_start();
  // The tray's GTK starts its accessibility bridge only once a reader is
  // there (see the loop's wait below): decided here, while this is the only
  // thread, as it changes the environment.
  orvane::hold_back_toolkit_bridge();
  // How much room for threads there is decides how start-up goes. With
  // plenty, the threads kept for GLib (base/thread_reserve.h) are taken now,
  // before anything can start it. With little, nothing that cannot go
  // without threads is started: Mesa's software renderer, which would wait
  // without end for render threads it could not start, draws on the calling
  // thread, and on Wayland the window draws no title bar of its own (Pango's).
  const bool roomy = orvane::room_for_start_up_threads(orvane::kReservedThreads);
  if (roomy) orvane::fill_thread_reserve();
  if (!roomy && !std::getenv("LP_NUM_THREADS")) setenv("LP_NUM_THREADS", "0", 1);

  // Freed big buffers kept in one heap for the next, and the room start-up
  // writes into made at once, in huge pages where the system has them.
  orvane::prepare_start_up_heap();

  // Decode the pictures of start-up in the background, in the order they are
  // needed, while the window comes up. Each is decoded once: the app icon
  // serves the window and the tray, a game's icon its tile and its menu
  // item, the macOS badge its colour and its grey texture.
  auto pictures = orvane::start_decoding(orvane::startup_pictures(orvane::build_catalogue()));
  orvane::stamp("decode thread started");

  // 1280 x 720, never smaller, with the app icon when its picture decodes.
  orvane::WindowOptions options;
  options.without_drawn_decorations = !roomy;
  options.title = std::string(orvane::kWindowTitle);
  options.width = options.min_width = 1280;
  options.height = options.min_height = 720;
  options.icon_sizes = orvane::load_icon_sizes(orvane::kAppIconSizesPath);

  // The application, created once the window is up; the tray's toolkit
  // and the accessibility bridge share the loop's wait, so a menu click or
  // a screen reader's request is taken at once. The bridge starts after the
  // first frame and costs nothing until an assistive technology asks.
  auto bridge = std::make_shared<orvane::AccessibilityBridge>();
  orvane::LoopServices services;
  services.create = [&pictures, &parts, bridge](orvane::Platform& platform) -> orvane::FrameRoutine {
    // The reserve again before the tray's GTK: with room left once the GL
    // driver has its threads, a start that had little may still have a tray.
    orvane::fill_thread_reserve();
    std::shared_ptr<orvane::LauncherApp> app =
        orvane::create_launcher_app(platform, orvane::default_creation_services(pictures.get(), parts.update_service));
    pictures.reset();  // waits for the decode thread, drops what was not taken
    orvane::stamp("creation done");
    auto reader = std::make_shared<orvane::ReaderLink>(*bridge);
    return [app, reader](orvane::Platform& p) {
      reader->before_frame(orvane::describer(), p);
      orvane::update(*app, p);
      reader->after_frame(orvane::describer(), p);
    };
  };
  services.prepare_wait = [bridge](std::vector<pollfd>& fds, int& timeout_ms) {
    orvane::prepare_tray_wait(fds, timeout_ms);
    bridge->prepare_wait(fds, timeout_ms);
  };
  services.finish_wait = [bridge](std::span<pollfd> fds) {
    const bool tray_work = orvane::finish_tray_wait(fds);
    const bool bridge_work = bridge->finish_wait(fds);
    // A reader that is there at start or comes later reads the tray's menu too.
    if (bridge->live()) orvane::show_tray_to_readers();
    return bridge_work || tray_work;
  };
  services.remove_files = orvane::remove_tray_files;
  // A screen reader hears every key first and keeps its own commands.
  services.offer_key = [bridge](const orvane::ReaderKey& key) { return bridge->key_consumed(key); };

  // Run until the window closes; the quit paths end the process themselves.
  const int status = orvane::run_launcher(options, services, parts.observer);
  // The update check may still be waiting for the service on its detached
  // thread; ending here, without the libraries' exit handlers (OpenSSL's
  // among them), cannot pull anything from under it.
  std::fflush(nullptr);
  _exit(status);
}
