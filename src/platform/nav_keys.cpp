/*
 * Maps a scancode and its modifier state to a navigation command, or to nullopt for keys and
 * combinations it leaves alone.
 */
#include "platform/nav_keys.h"

namespace orvane {

std::optional<NavCommand> nav_command_for_key(SDL_Scancode key, Uint16 modifiers) {
  // Shift alone passes; with Ctrl, Alt or the logo key held, every key, Tab included, gives
  // nullopt.
  if (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return std::nullopt;
  switch (key) {
    // Shift changes only Tab; Shift+Up still gives Up.
    case SDL_SCANCODE_TAB: return (modifiers & KMOD_SHIFT) ? NavCommand::Previous : NavCommand::Next;
    case SDL_SCANCODE_UP: return NavCommand::Up;
    case SDL_SCANCODE_DOWN: return NavCommand::Down;
    case SDL_SCANCODE_LEFT: return NavCommand::Left;
    case SDL_SCANCODE_RIGHT: return NavCommand::Right;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_SPACE: return NavCommand::Activate;
    case SDL_SCANCODE_ESCAPE: return NavCommand::Cancel;
    case SDL_SCANCODE_PAGEUP: return NavCommand::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return NavCommand::PageDown;
    case SDL_SCANCODE_HOME: return NavCommand::Home;
    case SDL_SCANCODE_END: return NavCommand::End;
    default: return std::nullopt;
  }
}

}  // namespace orvane
