// The keys that move the focus: one table.
#include "platform/nav_keys.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// One row of the table: the key and modifier bits given to nav_command_for_key, and the command it
// must return, with std::nullopt where the key moves no focus.
struct KeyCase {
  // The physical key, compared as an SDL scancode, so it does not depend on the keyboard layout.
  SDL_Scancode key;
  Uint16 modifiers;
  std::optional<NavCommand> command;
};

TEST(NavKeys, KeysAndTheirCommands) {
  // Lock keys (KMOD_NUM, KMOD_CAPS) ride along without changing the command, and either Shift
  // turns Tab into Previous, so the lookup must test modifier groups rather than exact bit values.
  const KeyCase cases[] = {
      {SDL_SCANCODE_TAB, KMOD_NONE, NavCommand::Next},
      {SDL_SCANCODE_TAB, KMOD_LSHIFT, NavCommand::Previous},
      {SDL_SCANCODE_TAB, KMOD_RSHIFT | KMOD_NUM, NavCommand::Previous},
      {SDL_SCANCODE_TAB, KMOD_LCTRL, std::nullopt},  // Ctrl+Tab and Alt+Tab are the desktop's
      {SDL_SCANCODE_TAB, KMOD_LALT, std::nullopt},
      {SDL_SCANCODE_UP, KMOD_NONE, NavCommand::Up},
      {SDL_SCANCODE_DOWN, KMOD_NONE, NavCommand::Down},
      {SDL_SCANCODE_LEFT, KMOD_NONE, NavCommand::Left},
      {SDL_SCANCODE_RIGHT, KMOD_CAPS, NavCommand::Right},
      {SDL_SCANCODE_RETURN, KMOD_NONE, NavCommand::Activate},
      {SDL_SCANCODE_KP_ENTER, KMOD_NUM, NavCommand::Activate},
      {SDL_SCANCODE_SPACE, KMOD_NONE, NavCommand::Activate},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, NavCommand::Cancel},
      {SDL_SCANCODE_PAGEUP, KMOD_NONE, NavCommand::PageUp},
      {SDL_SCANCODE_PAGEDOWN, KMOD_NONE, NavCommand::PageDown},
      {SDL_SCANCODE_HOME, KMOD_NONE, NavCommand::Home},
      {SDL_SCANCODE_END, KMOD_NONE, NavCommand::End},
      {SDL_SCANCODE_A, KMOD_NONE, std::nullopt},
      {SDL_SCANCODE_F4, KMOD_LALT, std::nullopt},
  };
  // The message prints the raw scancode and modifier numbers, which points a failure back to its
  // row in the table.
  for (const KeyCase& c : cases)
    EXPECT_EQ(nav_command_for_key(c.key, c.modifiers), c.command)
        << "scancode " << c.key << " modifiers " << c.modifiers;
}

}  // namespace
}  // namespace orvane
