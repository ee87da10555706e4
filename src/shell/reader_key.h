#pragma once
// A key press or release as the desktop's assistive technologies know it
// (X11's terms, which AT-SPI's device event controller uses). The platform
// offers each one to the screen reader before the launcher acts on it, and
// drops the key when the reader takes it (its own commands: "where am I",
// flat review, say-all).
#include <cstdint>
#include <functional>
#include <string>

namespace orvane {

struct ReaderKey {
  bool pressed = true;          // false: released
  std::uint32_t keysym = 0;     // X keysym ("KP_Enter" 0xff8d)
  std::uint32_t keycode = 0;    // the hardware (X) keycode
  std::uint32_t modifiers = 0;  // X's modifier state at the key
  std::uint32_t time = 0;       // the X server's time of the key, in ms
  char32_t character = 0;       // the character the key types; 0 for none
  std::string name;             // the keysym's name, for a key that types none
};

// True when a reader took the key: the launcher must not act on it. Called
// on the GUI thread; returns at once when no reader listens, and never
// waits long on a slow one.
using ReaderKeyOffer = std::function<bool(const ReaderKey&)>;

}  // namespace orvane
