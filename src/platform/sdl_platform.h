#pragma once
// The SDL2 + OpenGL 3 window and its event loop: the only code that knows
// SDL. It knows nothing of the launcher either: it runs whatever frame
// routine the creation callback hands back.
#include <poll.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pictures/images.h"
#include "shell/platform.h"
#include "shell/reader_key.h"

namespace orvane {

struct WindowOptions {
  std::string title;
  int width = 1280;
  int height = 720;
  int min_width = 1280;
  int min_height = 720;
  // The window icon at each size the desktop may show, smallest first;
  // none of our own when empty.
  std::vector<RgbaImage> icon_sizes;
  // No title bar drawn by the window itself on Wayland: libdecor draws its
  // title with Pango, which starts threads GLib cannot go without, so it is
  // left out when the process has too little room for threads.
  bool without_drawn_decorations = false;
};

// The frame routine. While the window is shown it runs inside an ImGui frame
// (between NewFrame and Render); while hidden it runs outside one and must
// draw nothing.
using FrameRoutine = std::function<void(Platform&)>;

// What the loop needs besides the window.
struct LoopServices {
  // Builds the application once the window and its OpenGL context exist and
  // returns its frame routine, which owns the application: dropping it
  // destroys the application (before the OpenGL context goes).
  std::function<FrameRoutine(Platform&)> create;
  // Another party's share of the wait (the tray's toolkit): it appends the
  // descriptors to watch and may lower the timeout (-1: none); after the
  // wait it is handed the same entries and returns true when it has
  // something for the frame routine.
  std::function<void(std::vector<pollfd>&, int&)> prepare_wait;
  std::function<bool(std::span<pollfd>)> finish_wait;
  // Removes the program's temporary files; called on every way out of the
  // process, including a lost display. Must be async-signal-safe.
  void (*remove_files)() = nullptr;
  // Offers each key to the screen reader before the launcher acts on it;
  // a key it takes never reaches the launcher (X11).
  ReaderKeyOffer offer_key;
};

// What a program may observe of the loop. The product observes nothing; the
// end-to-end build announces frames, the start-up benchmark ends after its
// first presented frame.
struct LoopObserver {
  std::function<void(std::uint64_t frame)> frame_ran;        // after every run of the frame routine
  std::function<void(std::uint64_t frame)> frame_presented;  // after that frame was swapped to the screen
  std::function<void(float scale)> fonts_built;              // after the fonts were made again for a new scale
  std::function<void(std::uint64_t frame)> frame_kept;       // after a frame that put nothing new on the screen
};

// Opens the window, creates the application and runs frames until the
// window is closed. Returns the process exit status: 0 on a normal close, 1
// (after "Error: <reason>" on standard error) when the window or its OpenGL
// context cannot be created. When the display goes away the process ends
// with status 1 after the same kind of line.
int run_launcher(const WindowOptions& options, const LoopServices& services, const LoopObserver& observer);

}  // namespace orvane
