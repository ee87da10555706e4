/*
 * Drives an SDL virtual game controller from text commands: start_virtual_controller hands the
 * path in ORVANE_E2E_CONTROLLER to play on a detached thread, and play waits for the
 * game-controller subsystem, then applies each line of that file to the one virtual device it
 * holds and answers the line on standard output.
 */
#include "virtual_controller.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace orvane {

namespace {

void play(const std::string& path) {
  // The launcher starts SDL's game-controller subsystem after its first frame.
  while (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream commands(path);
  int device = -1;
  SDL_Joystick* joystick = nullptr;
  for (std::string line; std::getline(commands, line);) {
    std::istringstream words(line);
    std::string verb, name;
    int value = 0;
    // Missing words leave name empty and value 0, so "attach" alone parses, and "axis leftx"
    // without a number sets the axis to 0.
    words >> verb >> name >> value;
    bool ok = false;
    // A second attach while one is attached answers failed; every other verb needs an open
    // joystick.
    if (verb == "attach" && device < 0) {
      device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                         SDL_CONTROLLER_BUTTON_MAX, 0);
      joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
      ok = joystick != nullptr;
    } else if (verb == "detach" && joystick) {
      SDL_JoystickClose(joystick);
      joystick = nullptr;
      ok = SDL_JoystickDetachVirtual(device) == 0;
      device = -1;
    } else if ((verb == "press" || verb == "release") && joystick) {
      const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
      ok = button != SDL_CONTROLLER_BUTTON_INVALID &&
           SDL_JoystickSetVirtualButton(joystick, button, verb == "press" ? SDL_PRESSED : SDL_RELEASED) == 0;
    } else if (verb == "axis" && joystick) {
      const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
      ok = axis != SDL_CONTROLLER_AXIS_INVALID &&
           SDL_JoystickSetVirtualAxis(joystick, axis, static_cast<Sint16>(value)) == 0;
    }
    // Unknown verbs and commands whose conditions fail are answered "failed" too, so each line
    // gets exactly one answer.
    std::printf("controller %s %s\n", line.c_str(), ok ? "done" : "failed");
    std::fflush(stdout);
  }
}

}  // namespace

void start_virtual_controller() {
  const char* path = std::getenv("ORVANE_E2E_CONTROLLER");
  if (!path || !*path) return;
  std::thread(play, std::string(path)).detach();
}

}  // namespace orvane
