// Decoding and uploading the start-up pictures the way the launcher does
// (background decode, creation routine's uploads, no tray), beside a plain
// sequential libspng decode of the same files (no upload). Needs a display
// (run under Xvfb): the upload goes to a real GL context.
#include <SDL.h>
#include <SDL_opengl.h>
#include <spng.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "app/launcher_app.h"
#include "library/catalogue.h"
#include "pictures/assets.h"
#include "pictures/decoded_images.h"
#include "platform/gl_textures.h"
#include "shell/platform.h"

namespace {

// A Platform whose only real work is texture upload and release through the current GL context.
// Window calls do nothing, the window always counts as visible, and a close is never requested.
class GlPlatform final : public orvane::Platform {
 public:
  void set_visible(bool) override {}
  void focus() override {}
  void minimize() override {}
  void cancel_close() override {}
  void close() override {}
  bool close_requested() const override { return false; }
  bool window_visible() const override { return true; }
  void request_repaint_after(std::chrono::nanoseconds) override {}
  std::optional<ImTextureID> upload_texture(const std::string&, const std::uint8_t* rgba, std::uint32_t w,
                                            std::uint32_t h) override {
    return orvane::upload_gl_texture(rgba, w, h);
  }
  void release_texture(ImTextureID id) override { orvane::release_gl_texture(id); }
  void open_url(const std::string&) override {}
  [[noreturn]] void exit_process(int status) override { std::exit(status); }
};

// Milliseconds since t as a double, e.g. 1500 µs gives 1.5.
double ms_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The round count comes from the first argument and defaults to 5; an argument atoi cannot read
  // gives 0, and no rounds run.
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  // The hidden 64 x 64 window exists only to own a GL context; SDL_GL_CreateContext makes that
  // context current, and the uploads need it.
  SDL_Window* window = SDL_CreateWindow("textures", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  // When the window fails, gl stays null, so the one check below covers both failures.
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!gl) return 1;
  GlPlatform platform;
  // The picture list is built once, outside the rounds, so both timings decode the same files
  // every round.
  const auto pictures = orvane::startup_pictures(orvane::build_catalogue());
  for (int r = 0; r < rounds; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    {
      // The block scopes the queue and the app: both are destroyed before launcher_ms is read, so
      // their teardown is part of the launcher timing.
      auto queue = orvane::start_decoding(pictures);
      orvane::CreationServices services;
      services.pictures = queue.get();
      const auto app = orvane::create_launcher_app(platform, services);
      // The queue is released once creation has returned, while the app still lives.
      // services.pictures points into it only during creation.
      queue.reset();
      // Uploads may only be queued; glFinish makes the timing include the GL's work on them.
      glFinish();
    }
    const double launcher_ms = ms_since(t0);

    t0 = std::chrono::steady_clock::now();
    // Plain path: each picture is decoded to RGBA8 in turn on this thread, into a buffer that is
    // dropped at once, with no upload.
    for (const orvane::DecodeRequest& picture : pictures) {
      const auto* entry = orvane::Assets::get(picture.path);
      spng_ctx* ctx = spng_ctx_new(0);
      spng_set_png_buffer(ctx, entry->data.data(), entry->data.size());
      size_t size = 0;
      spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
      std::vector<unsigned char> out(size);
      spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, 0);
      spng_ctx_free(ctx);
    }
    const double plain_ms = ms_since(t0);
    std::printf("round %d: launcher decode+upload %.1f ms, plain sequential decode %.1f ms\n", r + 1, launcher_ms,
                plain_ms);
  }
  // The context is deleted before the window that owns it, then SDL shuts down.
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
