#include "platform/sdl_platform.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/display_lost.h"
#include "base/startup_stamps.h"
#include "platform/desktop_display.h"
#include "platform/focus_input.h"
#include "platform/gl_textures.h"
#include "platform/x11_desktop.h"
#include "platform/x11_keys.h"
#include "shell/fonts.h"
#include "shell/frame_description.h"
#include "shell/style.h"

namespace orvane {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The longest the loop sleeps without looking around, whatever it waits on.
constexpr auto kLongestWait = 250ms;
// Hidden to the notification area the window shows nothing, and what the
// frame routine takes (a tray click, the icon's host going away, a screen
// reader's request) wakes the loop by itself: the timed runs it asks for
// come every two seconds instead of four times a second. On a machine
// where the launcher sleeps between them, a wake-up costs far more than the
// turn's own work (the caches are cold; measured 0.5 ms a turn after 250 ms
// asleep, 1.3 ms after a second), so fewer of them is what saves.
constexpr auto kHiddenCadence = 2s;
// Without a display connection to wait on (an unusual SDL driver), the loop
// looks at its events about once a frame.
constexpr auto kBlindWait = 16ms;

// The colour behind every frame, also where the window grows before a frame
// is drawn there.
constexpr std::uint8_t kClearGrey = 12;

// The program's clean-up for the display-loss handler, which gets no context.
void (*g_remove_files)() = nullptr;

// --- The platform seam ------------------------------------------------------

class SdlPlatform final : public Platform {
 public:
  SdlPlatform(SDL_Window* window, const std::optional<SDL_SysWMinfo>& system) : window_(window) {
    if (system && system->subsystem == SDL_SYSWM_X11) {
      x11_display_ = system->info.x11.display;
      x11_window_ = system->info.x11.window;
    }
    wayland_ = system && system->subsystem == SDL_SYSWM_WAYLAND;
  }

  void set_visible(bool visible) override { pending_visible_ = visible; }
  void focus() override { pending_focus_ = true; }
  void minimize() override { pending_minimize_ = true; }
  void cancel_close() override { close_cancelled_ = true; }
  void close() override { close_command_ = true; }
  bool close_requested() const override { return close_requested_; }
  bool window_visible() const override { return visible_; }
  WindowPlacement window_placement() const override {
    WindowPlacement placement;
    SDL_GetWindowPosition(window_, &placement.x, &placement.y);
    SDL_GetWindowSize(window_, &placement.width, &placement.height);
    // On X11 the window's size is in device pixels and the frame is laid
    // out in logical ones; elsewhere both are logical.
    const float logical_width = ImGui::GetIO().DisplaySize.x;
    if (logical_width > 0.0f) placement.scale = static_cast<float>(placement.width) / logical_width;
    placement.active = (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
    return placement;
  }
  bool drawing() const override { return visible_ && drawing_; }
  void request_repaint_after(std::chrono::nanoseconds delay) override {
    // A run asked for at once (a change to draw, a second queued click)
    // stays at once.
    if (!visible_ && delay > std::chrono::nanoseconds(0))
      delay = std::max<std::chrono::nanoseconds>(delay, kHiddenCadence);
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
    if (g_remove_files) g_remove_files();
    std::fflush(nullptr);
    _exit(status);
  }

  // Loop bookkeeping.
  void begin_frame(bool close_requested, bool drawing) {
    close_requested_ = close_requested;
    drawing_ = drawing;
    close_cancelled_ = false;
    repaint_due_.reset();
  }

  // Applies the commands of the frame; false when the loop must end.
  bool apply_commands() {
    if (pending_visible_) {
      const bool show = *pending_visible_;
      const Uint32 flags = SDL_GetWindowFlags(window_);
      if (show && (flags & SDL_WINDOW_MINIMIZED)) {
        // Minimised by the window manager: bring it back from the taskbar's
        // side too, not only our own hidden state.
        SDL_RestoreWindow(window_);
      } else if (show && !visible_ && mapped_) {
        // Back where the user left it: a window manager places a window
        // mapped again as a new one. It takes the keyboard focus only when
        // the user asked for it (the tray's menu), not when it comes back
        // on its own.
        if (x11_display_ && left_at_) x11_place_at(x11_display_, x11_window_, *left_at_);
        if (x11_display_) x11_focus_on_map(x11_display_, x11_window_, pending_focus_);
        SDL_ShowWindow(window_);
      }
      if (!show && visible_) {
        remember_place();
        SDL_HideWindow(window_);
      }
      if (show != visible_) exposed_ = true;
      visible_ = show;
      pending_visible_.reset();
    }
    if (pending_minimize_) {
      SDL_MinimizeWindow(window_);
      pending_minimize_ = false;
    }
    if (pending_focus_) {
      SDL_RaiseWindow(window_);
      pending_focus_ = false;
    }
    if (close_command_) return false;
    if (close_requested_ && !close_cancelled_) return false;
    return true;
  }

  // The window is created hidden and first shown with its first frame.
  void map_once() {
    if (mapped_) return;
    mapped_ = true;
    SDL_ShowWindow(window_);
    // On Wayland the window's shell surface only exists once it is shown,
    // and SDL does not hand it the minimum size set before: set it again.
    // Only there: on X11 SDL would also move the window back to where it
    // stood at creation, over the window manager's placement.
    if (!wayland_) return;
    int min_w = 0, min_h = 0;
    SDL_GetWindowMinimumSize(window_, &min_w, &min_h);
    SDL_SetWindowMinimumSize(window_, min_w, min_h);
  }

  std::optional<Clock::time_point> repaint_due() const { return repaint_due_; }
  void set_gl_alive(bool alive) { gl_alive_ = alive; }
  bool take_exposed() { return std::exchange(exposed_, false); }
  bool exposed() const { return exposed_; }
  // Whether the frame just run asked for a command or a repaint right away.
  bool wants_frame_now() const {
    return pending_visible_ || pending_focus_ || pending_minimize_ || close_command_ ||
           (repaint_due_ && *repaint_due_ <= Clock::now());
  }
  void mark_exposed() { exposed_ = true; }

 private:
  // The frame's corner, from the window's place and the decorations' size
  // the window manager published (SDL reads _NET_FRAME_EXTENTS).
  void remember_place() {
    if (!x11_display_) return;
    int x = 0, y = 0, top = 0, left = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) != 0) top = left = 0;
    left_at_ = FramePlace{x - left, y - top};
  }

  SDL_Window* window_;
  Display* x11_display_ = nullptr;  // set on X11
  Window x11_window_ = 0;
  bool wayland_ = false;
  std::optional<FramePlace> left_at_;  // where the window was when hidden
  bool visible_ = true;                // as the frame routine sees it
  bool drawing_ = true;                // this run builds a frame
  bool mapped_ = false;                // shown on the screen at least once
  bool gl_alive_ = true;
  bool exposed_ = true;
  std::optional<bool> pending_visible_;
  bool pending_focus_ = false;
  bool pending_minimize_ = false;
  bool close_requested_ = false;
  bool close_cancelled_ = false;
  bool close_command_ = false;
  std::optional<Clock::time_point> repaint_due_;
};

// --- Owners of what SDL, OpenGL and ImGui hand out --------------------------

int fail(const char* what) {
  std::fprintf(stderr, "Error: %s: %s\n", what, SDL_GetError());
  return 1;
}

struct SdlVideo {
  SdlVideo() { ok = SDL_Init(SDL_INIT_VIDEO) == 0; }
  ~SdlVideo() { SDL_Quit(); }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  bool ok = false;
};

struct DestroyWindow {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowOwner = std::unique_ptr<SDL_Window, DestroyWindow>;

struct GlContext {
  explicit GlContext(SDL_Window* window) : gl(SDL_GL_CreateContext(window)) {}
  ~GlContext() {
    if (gl) SDL_GL_DeleteContext(gl);
  }
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  SDL_GLContext gl;
};

// The ImGui context and its two backends, for as long as the window lives.
struct ImGuiSession {
  ImGuiSession(SDL_Window* window, SDL_GLContext gl, ImFontAtlas* atlas) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext(atlas);
    ImGui_ImplSDL2_InitForOpenGL(window, gl);
    ImGui_ImplOpenGL3_Init("#version 130");
  }
  ~ImGuiSession() {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
  }
  ImGuiSession(const ImGuiSession&) = delete;
  ImGuiSession& operator=(const ImGuiSession&) = delete;
};

// The fonts are rasterised on a thread of their own while the window comes
// up; when no thread can be started they are made on the main thread when
// they are needed.
class FontWorker {
 public:
  FontWorker(ImFontAtlas& atlas, float scale) : atlas_(atlas), scale_(scale) {
    try {
      // At the main thread's priority: the main thread waits for the atlas.
      thread_ = std::jthread([&atlas, scale] {
        build_font_atlas(atlas, scale);
        stamp("fonts built");
      });
    } catch (const std::system_error&) {
      // No thread (a process limit, say): built in wait() instead.
    }
  }
  // Returns once the atlas is built at the scale given above.
  void wait() {
    if (thread_.joinable()) {
      thread_.join();
    } else if (!built_) {
      build_font_atlas(atlas_, scale_);
    }
    built_ = true;
  }

 private:
  ImFontAtlas& atlas_;
  float scale_;
  bool built_ = false;
  std::jthread thread_;
};

// --- The display connection ------------------------------------------------

std::optional<SDL_SysWMinfo> window_system_info(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return std::nullopt;
  return info;
}

// The connection to the display server, which the loop sleeps on.
struct DisplayConnection {
  int fd = -1;                    // -1 when SDL's driver has none we know
  wl_display* wayland = nullptr;  // set on Wayland
};

DisplayConnection display_connection(const std::optional<SDL_SysWMinfo>& info) {
  if (!info) return {};
  if (info->subsystem == SDL_SYSWM_X11) return {XConnectionNumber(info->info.x11.display), nullptr};
  if (info->subsystem == SDL_SYSWM_WAYLAND) return {wl_display_get_fd(info->info.wl.display), info->info.wl.display};
  return {};
}

// The window icon, at every size it comes in.
void set_window_icon(SDL_Window* window, const std::optional<SDL_SysWMinfo>& info, const WindowOptions& options) {
  if (options.icon_sizes.empty()) return;  // no picture, no icon of our own
  if (info && info->subsystem == SDL_SYSWM_X11) {
    write_x11_icon(info->info.x11.display, info->info.x11.window, options.icon_sizes);
    return;
  }
  // Elsewhere SDL takes one picture, the largest (on Wayland it sends no
  // icon at all; the desktop entry's icon is shown there).
  const RgbaImage* pixels = &options.icon_sizes.back();
  // SDL only reads the pixels: it keeps a copy of its own.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(pixels->pixels.data()), static_cast<int>(pixels->width),
      static_cast<int>(pixels->height), 32, static_cast<int>(pixels->width * 4), SDL_PIXELFORMAT_RGBA32);
  if (icon) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
}

// Xlib would end the process itself, silently.
int on_display_lost(Display*) { end_for_lost_display(g_remove_files); }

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

// The pointer's image over the window. ImGui's SDL backend sets it every
// frame, which costs a request to the display server each time; here it is
// sent only when the shape the frame asks for changes.
class PointerShapes {
 public:
  PointerShapes() {
    // In the order of ImGuiMouseCursor_.
    constexpr SDL_SystemCursor kSystem[ImGuiMouseCursor_COUNT] = {
        SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_IBEAM,  SDL_SYSTEM_CURSOR_SIZEALL,
        SDL_SYSTEM_CURSOR_SIZENS,   SDL_SYSTEM_CURSOR_SIZEWE, SDL_SYSTEM_CURSOR_SIZENESW,
        SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_HAND,   SDL_SYSTEM_CURSOR_NO};
    for (int i = 0; i < ImGuiMouseCursor_COUNT; ++i) cursors_[i] = SDL_CreateSystemCursor(kSystem[i]);
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;  // the backend leaves it to us
  }
  ~PointerShapes() {
    for (SDL_Cursor* cursor : cursors_)
      if (cursor) SDL_FreeCursor(cursor);
  }
  PointerShapes(const PointerShapes&) = delete;
  PointerShapes& operator=(const PointerShapes&) = delete;

  // The shape the frame just built asks for.
  void show(ImGuiMouseCursor shape) {
    if (ImGui::GetIO().MouseDrawCursor) shape = ImGuiMouseCursor_None;  // drawn by ImGui itself
    if (shape == shown_) return;
    shown_ = shape;
    if (shape == ImGuiMouseCursor_None) {
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    SDL_Cursor* cursor = shape >= 0 && shape < ImGuiMouseCursor_COUNT ? cursors_[shape] : nullptr;
    SDL_SetCursor(cursor ? cursor : SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
  }

 private:
  static constexpr ImGuiMouseCursor kNotSent = ImGuiMouseCursor_COUNT;
  SDL_Cursor* cursors_[ImGuiMouseCursor_COUNT] = {};
  ImGuiMouseCursor shown_ = kNotSent;
};

// --- The loop ---------------------------------------------------------------

// What one turn's events asked for.
struct TurnInput {
  bool any = false;
  bool close_requested = false;
};

class EventLoop {
 public:
  EventLoop(SDL_Window* window, DisplayConnection display, float x11_scale, float font_scale,
            const WindowOptions& options, X11ScaleWatch& scale_watch, SdlPlatform& platform,
            const LoopServices& services, const LoopObserver& observer)
      : window_(window),
        display_(display),
        x11_scale_(x11_scale),
        font_scale_(font_scale),
        options_(options),
        scale_watch_(scale_watch),
        platform_(platform),
        services_(services),
        observer_(observer) {}

  void run(const FrameRoutine& frame) {
    for (;;) {
      const bool tray_work = wait_for_work();
      const TurnInput input = pump_events();
      const bool owed = frames_owed_ > 0;
      if (!frame_due(input, tray_work)) continue;
      const bool was_visible = platform_.window_visible();
      // The timed run with nothing to answer (no input, no tray click, the
      // picture intact) takes the tray's events and the update result, but
      // builds no frame: what it would draw is what the window shows. When
      // it changes anything, a full frame follows at once.
      const bool quiet = !input.any && !tray_work && !owed && !platform_.exposed();
      const bool drawing = was_visible && !quiet;
      // A frame asks SDL for the window and the pointer; commands change the window.
      display_talked_ = display_talked_ || drawing;
      run_frame(frame, input, drawing);
      // A run that asked for a frame at once gets a drawn one: what it
      // changed (a tray click, a reader's click) is drawn then.
      // Keys left over for the next frame (one scroll a frame) get it at once.
      if (was_visible && (platform_.wants_frame_now() || describer().has_posted_nav()))
        frames_owed_ = std::max(frames_owed_, 1);
      display_talked_ = display_talked_ || platform_.wants_frame_now();
      if (!platform_.apply_commands()) return;
      if (platform_.window_visible() != was_visible) frames_owed_ = std::max(frames_owed_, 1);
      const bool presented = drawing && platform_.window_visible() && present_if_changed();
      if (!presented && observer_.frame_kept) observer_.frame_kept(frame_number_);
    }
  }

 private:
  // Sleeps until the display, the tray's toolkit or a requested repaint has
  // something, without spinning; true when the tray has work for the frame.
  bool wait_for_work() {
    // Events the last turn's requests read off the socket wait in Xlib's
    // queue, where poll cannot see them; a turn that did not talk to the
    // display left none there.
    if (display_talked_) SDL_PumpEvents();
    const bool events_waiting = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0;
    const std::chrono::milliseconds longest = platform_.window_visible() ? kLongestWait : kHiddenCadence;
    auto wait = display_.fd >= 0 ? longest : std::chrono::milliseconds(kBlindWait);
    if (const auto due = platform_.repaint_due()) {
      // Rounded up: waking a fraction of a millisecond early would spin
      // through zero-length waits until the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
      wait = std::clamp(left, 0ms, wait);
    }
    wait = controllers_.longest_wait(wait, Clock::now());
    if (frames_owed_ > 0 || events_waiting) wait = 0ms;

    int timeout = static_cast<int>(wait.count());
    fds_.clear();
    if (display_.fd >= 0) fds_.push_back({display_.fd, POLLIN, 0});
    if (services_.prepare_wait) services_.prepare_wait(fds_, timeout);
    if (timeout < 0) timeout = static_cast<int>(wait.count());
    controllers_.add_wait(fds_, Clock::now());
    // On Wayland, events another reader (the EGL swap) took off the socket
    // wait in the queue where poll cannot see them: then do not sleep.
    const bool wayland_reading = display_.wayland && wl_display_prepare_read(display_.wayland) == 0;
    if (display_.wayland && !wayland_reading) timeout = 0;
    if (poll(fds_.data(), fds_.size(), timeout) < 0 && errno != EINTR) SDL_Delay(static_cast<Uint32>(timeout));
    if (wayland_reading) wl_display_cancel_read(display_.wayland);  // SDL reads the events itself
    // A lost display is noticed here, before the tray's toolkit runs: it
    // talks to the same display and would end the process with a message of
    // its own. On X11 Xlib notices while SDL reads and calls
    // on_display_lost; on Wayland SDL's read leaves an error on the display.
    display_readable_ = display_.fd < 0 || display_.wayland || fds_.front().revents != 0;
    if (display_.fd >= 0 && fds_.front().revents != 0) {
      if (fds_.front().revents & (POLLHUP | POLLERR)) end_for_lost_display(g_remove_files);
      if (display_.wayland) {
        SDL_PumpEvents();
        if (wl_display_get_error(display_.wayland) != 0) end_for_lost_display(g_remove_files);
      }
    }
    controllers_.finish_wait(fds_, Clock::now());
    const bool repeated = controllers_.repeat_due(Clock::now());
    return (services_.finish_wait && services_.finish_wait(fds_)) || repeated;
  }

  TurnInput pump_events() {
    TurnInput input;
    // Once a turn, and only when the display has something: every pump
    // costs a few reads of the socket, mostly in vain.
    if (display_readable_ || display_talked_) SDL_PumpEvents();
    controllers_.poll(Clock::now());
    display_talked_ = false;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      if (event.type == SDL_SYSWMEVENT) {
        if (event.syswm.msg->subsystem == SDL_SYSWM_X11) {
          XEvent& x = event.syswm.msg->msg.x11.event;
          if (const auto scale = scale_watch_.changed(x)) follow_x11_scale(*scale);
          if (const auto key = reader_key(x)) offer_key(*key);
        }
        continue;
      }
      if (taken_by_reader(event)) continue;
      display_talked_ = true;  // answering input talks to the display
      ImGui_ImplSDL2_ProcessEvent(&event);
      controllers_.handle(event, Clock::now());
      input.any = true;
      switch (event.type) {
        case SDL_QUIT: input.close_requested = true; break;
        case SDL_MOUSEMOTION:
          pointer_ = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          pointer_ = ImVec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
          break;
        case SDL_WINDOWEVENT:
          switch (event.window.event) {
            case SDL_WINDOWEVENT_LEAVE: pointer_.reset(); break;
            case SDL_WINDOWEVENT_CLOSE: input.close_requested = true; break;
            case SDL_WINDOWEVENT_SHOWN:
              // Placed by the window manager for the first time: where a
              // window larger than its monitor's room with the frame went
              // (a 200 % laptop), it is moved so that its content shows.
              if (!placed_) keep_inside_room();
              placed_ = true;
              platform_.mark_exposed();
              break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED: platform_.mark_exposed(); break;
            default: break;
          }
          break;
        default: break;
      }
    }
    return input;
  }

  // The screen reader is offered each X key before SDL's own event for it
  // (SDL queues the X event first); the SDL event of a key it took is
  // dropped, with the text the key typed. A release whose press reached
  // the launcher still does, so no key stays held.
  void offer_key(const ReaderKey& key) {
    const bool taken = services_.offer_key && services_.offer_key(key);
    if (key.pressed) {
      if (taken) {
        taken_presses_.insert(key.keycode);
      } else {
        taken_presses_.erase(key.keycode);
      }
      drop_next_ = taken ? SDL_KEYDOWN : 0;
    } else {
      drop_next_ = taken && taken_presses_.erase(key.keycode) > 0 ? SDL_KEYUP : 0;
    }
  }

  bool taken_by_reader(const SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) return std::exchange(drop_text_, false);
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
    const bool drop = event.type == drop_next_;
    drop_next_ = 0;
    drop_text_ = drop && event.type == SDL_KEYDOWN;
    return drop;
  }

  bool frame_due(const TurnInput& input, bool tray_work) {
    const auto due = platform_.repaint_due();
    const bool repaint_due = due && Clock::now() >= *due;
    if (!(input.any || repaint_due || frames_owed_ > 0 || tray_work)) return false;
    // A press and its release that arrive together are seen over two frames
    // (the release one frame late), and what the click changed is drawn in
    // the frame after that: input earns two more frames.
    frames_owed_ = input.any ? 2 : std::max(0, frames_owed_ - 1);
    return true;
  }

  // The X11 desktop's scale changed: the window keeps its size in logical
  // pixels (and its minimum), so it grows or shrinks in device pixels, and
  // the next frame draws at the new scale.
  void follow_x11_scale(float scale) {
    if (scale == x11_scale_) return;
    int device_w = 0, device_h = 0;
    SDL_GetWindowSize(window_, &device_w, &device_h);
    const int logical_w = static_cast<int>(std::lround(static_cast<float>(device_w) / x11_scale_));
    const int logical_h = static_cast<int>(std::lround(static_cast<float>(device_h) / x11_scale_));
    x11_scale_ = scale;
    SDL_SetWindowMinimumSize(window_, device_pixels(options_.min_width, scale),
                             device_pixels(options_.min_height, scale));
    SDL_SetWindowSize(window_, device_pixels(logical_w, scale), device_pixels(logical_h, scale));
    keep_inside_room();
    platform_.mark_exposed();
    frames_owed_ = std::max(frames_owed_, 1);
  }

  // Moves the window back into its monitor's room where it reaches out of it.
  void keep_inside_room() {
    int device_w = 0, device_h = 0;
    SDL_GetWindowSize(window_, &device_w, &device_h);
    scale_watch_.keep_inside(device_w, device_h);
  }

  // The fonts are rasterised for the scale the window is drawn at: when it
  // changes (the X11 desktop's scale, or on Wayland the output's, when the
  // compositor changes it or the window moves to another output), they are
  // made again, and only then.
  void follow_pixel_scale() {
    int window_w = 0, window_h = 0, drawable_w = 0, drawable_h = 0;
    SDL_GetWindowSize(window_, &window_w, &window_h);
    SDL_GL_GetDrawableSize(window_, &drawable_w, &drawable_h);
    if (window_w <= 0 || drawable_w <= 0) return;
    const float scale = x11_scale_ * static_cast<float>(drawable_w) / static_cast<float>(window_w);
    if (scale == font_scale_) return;
    font_scale_ = scale;
    ImGuiIO& io = ImGui::GetIO();
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    build_font_atlas(*io.Fonts, scale);
    use_fonts(io, scale);
    ImGui_ImplOpenGL3_CreateFontsTexture();
    if (observer_.fonts_built) observer_.fonts_built(scale);
  }

  void run_frame(const FrameRoutine& frame, const TurnInput& input, bool drawing) {
    platform_.begin_frame(input.close_requested, drawing);
    if (drawing) {
      ImGuiIO& io = ImGui::GetIO();
      follow_pixel_scale();
      ImGui_ImplOpenGL3_NewFrame();
      // The renderer has its copy of the font pixels now.
      if (io.Fonts->TexPixelsRGBA32) io.Fonts->ClearTexData();
      ImGui_ImplSDL2_NewFrame();
      // The pointer as the window's own events place it. The ImGui backend
      // asks X11 for the global pointer instead, which can lag behind
      // synthetic or remote input; the events are always right.
      if (pointer_) io.MousePos = *pointer_;
      // On X11 the window's size and the pointer come in device pixels.
      use_logical_pixels(io, x11_scale_);
      ImGui::NewFrame();
      frame(platform_);
      ImGui::Render();
      pointer_shapes_.show(ImGui::GetMouseCursor());
      stamp("frame built");
    } else {
      // Hidden, or a quiet timed run: the frame routine only takes tray
      // events and the update result; no ImGui frame is built.
      frame(platform_);
    }
    ++frame_number_;
    if (observer_.frame_ran) observer_.frame_ran(frame_number_);
  }

  // Draws and presents only what changed; true when it did.
  bool present_if_changed() {
    ImDrawData* data = ImGui::GetDrawData();
    const std::uint64_t print = fingerprint(data);
    if (!platform_.take_exposed() && print == last_presented_) return false;
    int drawable_w = 0, drawable_h = 0;
    SDL_GL_GetDrawableSize(window_, &drawable_w, &drawable_h);
    glViewport(0, 0, drawable_w, drawable_h);
    constexpr float kGrey = kClearGrey / 255.0f;
    glClearColor(kGrey, kGrey, kGrey, 180.0f / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(data);
    // The window appears with its first frame already drawn: mapped only
    // now, right before the swap.
    platform_.map_once();
    SDL_GL_SwapWindow(window_);
    stamp("swapped");
    last_presented_ = print;
    if (observer_.frame_presented) observer_.frame_presented(frame_number_);
    // Game controllers start once the first frame is on the screen, which
    // they must not delay.
    if (!controllers_.started()) controllers_.start();
    return true;
  }

  SDL_Window* window_;
  DisplayConnection display_;
  float x11_scale_;
  float font_scale_;
  const WindowOptions& options_;
  X11ScaleWatch& scale_watch_;
  SdlPlatform& platform_;
  const LoopServices& services_;
  const LoopObserver& observer_;
  std::vector<pollfd> fds_;
  FocusInput controllers_;
  bool placed_ = false;           // shown, and so placed, at least once
  bool display_talked_ = true;    // this turn made requests to the display
  bool display_readable_ = true;  // the wait found the display's socket readable
  PointerShapes pointer_shapes_;
  std::optional<ImVec2> pointer_;
  std::uint64_t last_presented_ = 0;
  std::uint64_t frame_number_ = 0;
  int frames_owed_ = 1;                    // the first frame
  std::uint32_t drop_next_ = 0;            // the SDL key event of a key the reader took
  bool drop_text_ = false;                 // the text of a key press the reader took
  std::set<std::uint32_t> taken_presses_;  // keys whose press the reader took
};

// Native Wayland when the session has a Wayland display, X11 otherwise,
// unless the user chose a driver with SDL_VIDEODRIVER.
void choose_video_driver() {
  std::vector<std::string> compiled;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) compiled.emplace_back(SDL_GetVideoDriver(i));
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  const std::string order = video_driver_order(compiled, wayland && *wayland);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, order.c_str());  // loses to SDL_VIDEODRIVER in the environment
}

// With no display SDL falls back to its off-screen driver, which would run
// an invisible launcher; unless someone asked for it, that is a failure.
bool has_real_display() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (SDL_getenv("SDL_VIDEODRIVER") || !driver) return true;
  return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

}  // namespace

int run_launcher(const WindowOptions& options, const LoopServices& services, const LoopObserver& observer) {
  g_remove_files = services.remove_files;

  // The fonts are rasterised while the window comes up, at the usual pixel
  // scale; a HiDPI screen rebuilds them below.
  constexpr float kAssumedScale = 1.0f;
  auto atlas = std::make_unique<ImFontAtlas>();
  FontWorker fonts(*atlas, kAssumedScale);

  // Signals end the process as usual; SDL must not turn them into close requests.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The launcher plays no video: the screen blanks and locks on the desktop's
  // own schedule, shown or hidden (SDL would suspend the X11 saver, inhibit
  // idle on the Wayland surface and ask the bus's screen-saver service).
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (options.without_drawn_decorations) SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  choose_video_driver();
  SdlVideo video;
  if (!video.ok) return fail("could not initialise the video subsystem");
  stamp("SDL_Init");
  if (!has_real_display()) {
    SDL_SetError("no X11 or Wayland display is available");
    return fail("could not open a window");
  }

  // The window, hidden until its first frame is drawn.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  // On X11 the window is sized in device pixels and everything is drawn in
  // logical ones (elsewhere SDL scales through the drawable size).
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool x11 = driver && std::strcmp(driver, "x11") == 0;
  // GDK_SCALE, as the process started with it, wins over what the desktop publishes.
  std::optional<std::string> gdk_scale;
  if (const char* value = std::getenv("GDK_SCALE")) gdk_scale = value;
  const float x11_scale = x11 ? x11_desktop_scale(options.min_width, options.min_height, gdk_scale) : 1.0f;
  std::optional<XErrorTrap> x_errors(std::in_place);
  const WindowOwner window(
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                       device_pixels(options.width, x11_scale), device_pixels(options.height, x11_scale),
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
  if (!window) return fail("could not create the window");
  SDL_SetWindowMinimumSize(window.get(), device_pixels(options.min_width, x11_scale),
                           device_pixels(options.min_height, x11_scale));
  const std::optional<SDL_SysWMinfo> system = window_system_info(window.get());
  if (system && system->subsystem == SDL_SYSWM_X11) {
    let_window_manager_place(system->info.x11.display, system->info.x11.window);
    x11_fill_colour(system->info.x11.display, system->info.x11.window, kClearGrey, kClearGrey, kClearGrey);
  }
  stamp("window created");
  set_window_icon(window.get(), system, options);
  stamp("icon set");

  // Its OpenGL context, with vertical sync.
  const GlContext gl(window.get());
  if (!gl.gl) return fail("could not create the OpenGL context");
  // Errors of the requests made so far arrive before the trap goes.
  if (system && system->subsystem == SDL_SYSWM_X11) XSync(system->info.x11.display, False);
  x_errors.reset();
  SDL_GL_MakeCurrent(window.get(), gl.gl);
  SDL_GL_SetSwapInterval(1);
  stamp("GL context");

  // ImGui, with the fonts at the window's pixel scale.
  fonts.wait();
  stamp("fonts joined");
  const ImGuiSession imgui(window.get(), gl.gl, atlas.get());
  // The keyboard and controller focus is the launcher's own (shell/frame_description.h):
  // the toolkit's navigation stays off so a key is not taken twice.
  prepare_context();
  ImGuiIO& io = ImGui::GetIO();
  int window_w = 0, window_h = 0, drawable_w = 0, drawable_h = 0;
  SDL_GetWindowSize(window.get(), &window_w, &window_h);
  SDL_GL_GetDrawableSize(window.get(), &drawable_w, &drawable_h);
  const float pixel_scale =
      x11_scale * (window_w > 0 ? static_cast<float>(drawable_w) / static_cast<float>(window_w) : 1.0f);
  if (pixel_scale != kAssumedScale) build_font_atlas(*atlas, pixel_scale);
  use_fonts(io, pixel_scale);
  stamp("ImGui init");

  // The application, then the frames until the window closes.
  SdlPlatform platform(window.get(), system);
  FrameRoutine frame = services.create(platform);
  // The tray's toolkit installs its own display-loss handler when it starts;
  // ours replaces it, so the message is written and the files removed.
  if (system && system->subsystem == SDL_SYSWM_X11) XSetIOErrorHandler(&on_display_lost);
  X11ScaleWatch scale_watch;
  if (system && system->subsystem == SDL_SYSWM_X11) {
    scale_watch = X11ScaleWatch(system->info.x11.display, system->info.x11.window, options.min_width,
                                options.min_height, gdk_scale);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  }
  EventLoop(window.get(), display_connection(system), x11_scale, pixel_scale, options, scale_watch, platform, services,
            observer)
      .run(frame);

  // The application goes while its textures can still be released.
  frame = nullptr;
  platform.set_gl_alive(false);
  if (g_remove_files) g_remove_files();
  return 0;
}

}  // namespace orvane
