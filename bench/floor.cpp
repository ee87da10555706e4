// The toolkit floor: the least an SDL2 + OpenGL 3 + Dear ImGui program does
// to open a 1280 x 720 window and present one frame. The launcher's start-up
// is measured against it.
#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "base/startup_stamps.h"

using orvane::stamp;

int main() {
  stamp("main");
  // Each stamp call comes right after the step it names. A failed step returns 1 before any stamps
  // are printed.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  stamp("SDL_Init");
  // Asks for a double-buffered OpenGL 3.0 context, which matches the GLSL "#version 130" given to
  // the OpenGL 3 backend below.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return 1;
  stamp("window created");
  SDL_GLContext gl = SDL_GL_CreateContext(window);
  if (!gl) return 1;
  SDL_GL_MakeCurrent(window, gl);
  SDL_GL_SetSwapInterval(1);
  stamp("GL context");
  ImGui::CreateContext();
  // With no ini file name, ImGui neither reads nor saves window settings, so the frame does no
  // settings file I/O.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 130");
  stamp("ImGui init");
  SDL_Event event;
  while (SDL_PollEvent(&event)) ImGui_ImplSDL2_ProcessEvent(&event);
  // The backends' NewFrame calls come before ImGui::NewFrame: they fill in the display size and
  // input that the frame reads.
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::Begin("floor");
  ImGui::TextUnformatted("Hello");
  ImGui::End();
  ImGui::Render();
  stamp("frame built");
  glViewport(0, 0, 1280, 720);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(window);
  stamp("swapped");
  // The swap may only queue work; glFinish blocks until the GL has carried out all of it, so the
  // next stamp and the clock reading follow the finished frame.
  glFinish();
  stamp("finished");
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("first frame presented at %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
  orvane::print_stamps();
  std::fflush(nullptr);
  // _exit skips destructors and atexit handlers, so SDL and ImGui are never torn down; that is why
  // stdio is flushed first.
  _exit(0);
}
