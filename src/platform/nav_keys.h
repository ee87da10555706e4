#pragma once
// The keys that move the focus and act on it: Tab and Shift+Tab, the
// arrows, Enter and Space, Escape, Page Up/Down, Home and End. Keys held
// with Ctrl, Alt or the logo key are left to others.
#include <SDL_keyboard.h>

#include <optional>

#include "shell/frame_description.h"

namespace orvane {

std::optional<NavCommand> nav_command_for_key(SDL_Scancode key, Uint16 modifiers);

}  // namespace orvane
