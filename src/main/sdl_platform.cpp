#include "main/sdl_platform.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <thread>

#include "main/gl_textures.h"
#include "shell/decoded_images.h"
#include "shell/fonts.h"
#include "shell/startup_stamps.h"
#include "tray/menu_events.h"
#include "tray/tray.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;

// The longest the loop sleeps, so the tray's toolkit events are processed
// and a menu click is seen well within the 250 ms cadence.
constexpr auto kTraySlice = std::chrono::milliseconds(250);

class SdlPlatform final : public Platform {
 public:
  explicit SdlPlatform(SDL_Window* window) : window_(window) {}

  void set_visible(bool visible) override { pending_visible_ = visible; }
  void focus() override { pending_focus_ = true; }
  void cancel_close() override { close_cancelled_ = true; }
  void close() override { close_command_ = true; }
  bool close_requested() const override { return close_requested_; }
  bool window_visible() const override { return visible_; }
  void request_repaint_after(std::chrono::nanoseconds delay) override {
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(delay);
    if (!repaint_due_ || due < *repaint_due_) repaint_due_ = due;
  }

  std::optional<ImTextureID> upload_texture(const std::string& name, const std::uint8_t* rgba, std::uint32_t width,
                                            std::uint32_t height) override {
    stamp("decoded", name);
    const auto id = upload_gl_texture(rgba, width, height);
    stamp("uploaded", name);
    return id;
  }

  void release_texture(ImTextureID id) override {
    if (gl_alive_) release_gl_texture(id);
  }

  void open_url(const std::string& url) override { SDL_OpenURL(url.c_str()); }

  [[noreturn]] void exit_process(int status) override {
    remove_tray_files();
    std::fflush(nullptr);
    _exit(status);
  }

  // Loop bookkeeping.
  void begin_frame(bool close_requested) {
    close_requested_ = close_requested;
    close_cancelled_ = false;
    repaint_due_.reset();
  }
  // Applies the commands of the frame; false when the loop must end.
  bool apply_commands() {
    if (pending_visible_) {
      if (*pending_visible_ && !visible_) SDL_ShowWindow(window_);
      if (!*pending_visible_ && visible_) SDL_HideWindow(window_);
      if (*pending_visible_ != visible_) exposed_ = true;
      visible_ = *pending_visible_;
      pending_visible_.reset();
    }
    if (pending_focus_) {
      SDL_RaiseWindow(window_);
      pending_focus_ = false;
    }
    if (close_command_) return false;
    if (close_requested_ && !close_cancelled_) return false;
    return true;
  }

  std::optional<Clock::time_point> repaint_due() const { return repaint_due_; }
  void set_gl_alive(bool alive) { gl_alive_ = alive; }
  bool take_exposed() { return std::exchange(exposed_, false); }
  void mark_exposed() { exposed_ = true; }

 private:
  SDL_Window* window_;
  bool visible_ = true;
  bool gl_alive_ = true;
  bool exposed_ = true;
  std::optional<bool> pending_visible_;
  bool pending_focus_ = false;
  bool close_requested_ = false;
  bool close_cancelled_ = false;
  bool close_command_ = false;
  std::optional<Clock::time_point> repaint_due_;
};

// A cheap fingerprint of what a frame would draw, so unchanged frames are
// neither rendered nor presented.
std::uint64_t fingerprint(const ImDrawData* data) {
  // Runs on every frame of an idle window, so the bytes are hashed a word at
  // a time (the standard library's string hash), not byte by byte.
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    h = (h ^ std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(p), n))) * 1099511628211ull;
  };
  mix(&data->DisplaySize, sizeof data->DisplaySize);
  for (int i = 0; i < data->CmdListsCount; ++i) {
    const ImDrawList* list = data->CmdLists[i];
    mix(list->VtxBuffer.Data, static_cast<size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert));
    mix(list->IdxBuffer.Data, static_cast<size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      mix(&cmd.ClipRect, sizeof cmd.ClipRect);
      mix(&cmd.TextureId, sizeof cmd.TextureId);
      mix(&cmd.ElemCount, sizeof cmd.ElemCount);
    }
  }
  return h;
}

#ifdef ORVANE_E2E_FRAME_REPORT
// End-to-end build only: every run of the frame routine and every presented
// frame is announced on standard output, so tests wait for a fresh frame
// instead of sleeping.
void report_e2e(const char* what, std::uint64_t frame) {
  std::printf("%s %llu\n", what, static_cast<unsigned long long>(frame));
  std::fflush(stdout);
}
#endif

#ifdef ORVANE_EXIT_AFTER_FIRST_FRAME
void report_first_frame() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("first frame presented at %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
  print_stamps();
}
#endif

int fail(const char* what) {
  std::fprintf(stderr, "Error: %s: %s\n", what, SDL_GetError());
  return 1;
}

}  // namespace

int run_launcher(const WindowOptions& options, const CreateApp& create_app) {
  // The fonts are rasterised on another thread while the window comes up,
  // at the usual pixel scale; a HiDPI screen rebuilds them below.
  constexpr float kAssumedScale = 1.0f;
  auto atlas = std::make_unique<ImFontAtlas>();
  std::thread font_thread([a = atlas.get()] {
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);  // the window comes first
    build_font_atlas(*a, kAssumedScale);
    stamp("fonts built");
  });
  stamp("font thread started");
  struct JoinFonts {
    std::thread& t;
    ~JoinFonts() {
      if (t.joinable()) t.join();
    }
  } join_fonts{font_thread};

  // Signals end the process as usual; SDL must not turn them into close requests.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("could not initialise the video subsystem");
  stamp("SDL_Init");
  // With no display SDL falls back to its off-screen driver, which would run
  // an invisible launcher; unless someone asked for it, that is a failure.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!SDL_getenv("SDL_VIDEODRIVER") && driver &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    SDL_SetError("no X11 or Wayland display is available");
    const int status = fail("could not open a window");
    SDL_Quit();
    return status;
  }

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        options.width, options.height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    const int status = fail("could not create the window");
    SDL_Quit();
    return status;
  }
  SDL_SetWindowMinimumSize(window, options.min_width, options.min_height);
  stamp("window created");
  if (const SharedImage pixels = take_decoded(options.icon_path)) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels->pixels.data(), static_cast<int>(pixels->width), static_cast<int>(pixels->height), 32,
        static_cast<int>(pixels->width * 4), SDL_PIXELFORMAT_RGBA32);
    if (icon) {
      SDL_SetWindowIcon(window, icon);
      SDL_FreeSurface(icon);
    }
  }
  stamp("icon set");
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  if (!gl) {
    const int status = fail("could not create the OpenGL context");
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
  }
  SDL_GL_MakeCurrent(window, gl);
  SDL_GL_SetSwapInterval(1);

  IMGUI_CHECKVERSION();
  stamp("GL context");
  font_thread.join();
  stamp("fonts joined");
  ImGui::CreateContext(atlas.get());
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing of the GUI is stored between runs
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().ItemSpacing = ImVec2(8.0f, 3.0f);
  int window_w = 0, window_h = 0, drawable_w = 0, drawable_h = 0;
  SDL_GetWindowSize(window, &window_w, &window_h);
  SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
  const float pixel_scale = window_w > 0 ? static_cast<float>(drawable_w) / static_cast<float>(window_w) : 1.0f;
  if (pixel_scale != kAssumedScale) build_font_atlas(*atlas, pixel_scale);
  use_fonts(io, pixel_scale);
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 130");
  stamp("ImGui init");

  SdlPlatform platform(window);
  std::unique_ptr<LauncherApp> app = create_app(platform);

  std::uint64_t last_presented = 0;
  [[maybe_unused]] std::uint64_t frame_number = 0;
  int frames_owed = 1;  // the first frame
  // The pointer as the window's own events place it. The ImGui backend asks
  // X11 for the global pointer instead, which can lag behind synthetic or
  // remote input; the events are always right.
  std::optional<ImVec2> pointer;
  bool running = true;
  while (running) {
    pump_tray_events();

    // Sleep until input, the requested repaint, or the next tray slice.
    auto timeout = kTraySlice;
    if (const auto due = platform.repaint_due()) {
      // Rounded up: waking a fraction of a millisecond early would spin
      // through zero-length waits until the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
      timeout = std::clamp(left, std::chrono::milliseconds(0), kTraySlice);
    }
    if (frames_owed > 0 || has_menu_events()) timeout = std::chrono::milliseconds(0);

    bool close_requested = false;
    bool had_input = false;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(timeout.count()))) {
      do {
        ImGui_ImplSDL2_ProcessEvent(&event);
        had_input = true;
        if (event.type == SDL_QUIT) close_requested = true;
        if (event.type == SDL_MOUSEMOTION) pointer = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
        if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
          pointer = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) pointer.reset();
        if (event.type == SDL_WINDOWEVENT) {
          if (event.window.event == SDL_WINDOWEVENT_CLOSE) close_requested = true;
          if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
              event.window.event == SDL_WINDOWEVENT_SHOWN)
            platform.mark_exposed();
        }
      } while (SDL_PollEvent(&event));
    }

    const auto due = platform.repaint_due();
    const bool repaint_due = due && Clock::now() >= *due;
    if (!(had_input || repaint_due || frames_owed > 0 || (has_menu_events() && app->eula_is_accepted))) continue;
    // A press and its release that arrive together are seen over two frames
    // (the release one frame late), and what the click changed is drawn in
    // the frame after that: input earns two more frames.
    frames_owed = had_input ? 2 : std::max(0, frames_owed - 1);

    const bool was_visible = platform.window_visible();
    platform.begin_frame(close_requested);
    if (was_visible) {
      ImGui_ImplOpenGL3_NewFrame();
      // The renderer has its copy of the font pixels now.
      if (io.Fonts->TexPixelsRGBA32) io.Fonts->ClearTexData();
      ImGui_ImplSDL2_NewFrame();
      if (pointer) io.MousePos = *pointer;
      ImGui::NewFrame();
      update(*app, platform);
      ImGui::Render();
      stamp("frame built");
    } else {
      // Hidden: the frame routine only takes tray events and the update
      // result; no ImGui frame is built for a window nobody sees.
      update(*app, platform);
    }
    ++frame_number;
#ifdef ORVANE_E2E_FRAME_REPORT
    report_e2e("frame", frame_number);
#endif
    running = platform.apply_commands();
    if (platform.window_visible() != was_visible) frames_owed = std::max(frames_owed, 1);

    // Draw and present only what changed, and nothing while hidden.
    if (running && was_visible && platform.window_visible()) {
      ImDrawData* data = ImGui::GetDrawData();
      const std::uint64_t print = fingerprint(data);
      if (platform.take_exposed() || print != last_presented) {
        SDL_GL_GetDrawableSize(window, &drawable_w, &drawable_h);
        glViewport(0, 0, drawable_w, drawable_h);
        glClearColor(12.0f / 255.0f, 12.0f / 255.0f, 12.0f / 255.0f, 180.0f / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(data);
        SDL_GL_SwapWindow(window);
        stamp("swapped");
        last_presented = print;
#ifdef ORVANE_E2E_FRAME_REPORT
        report_e2e("presented", frame_number);
#endif
#ifdef ORVANE_EXIT_AFTER_FIRST_FRAME
        // Benchmark build only: the process reports when its first frame is
        // on screen (on the monotonic clock) and ends.
        glFinish();
        stamp("finished");
        report_first_frame();
        platform.exit_process(0);
#endif
      }
    }
  }

  app.reset();
  platform.set_gl_alive(false);
  remove_tray_files();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

}  // namespace orvane
