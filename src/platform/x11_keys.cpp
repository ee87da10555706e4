#include "platform/x11_keys.h"

#include <X11/Xutil.h>

namespace orvane {

namespace {

// The character a keysym types: Latin-1 keysyms are their own code points,
// and keysyms 0x01000000 + U stand for Unicode's U; 0 for the others.
char32_t code_point(KeySym keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) return static_cast<char32_t>(keysym);
  if ((keysym & 0xff000000UL) == 0x01000000UL) return static_cast<char32_t>(keysym & 0x00ffffffUL);
  return 0;
}

}  // namespace

std::optional<ReaderKey> reader_key(XEvent& event) {
  if (event.type != KeyPress && event.type != KeyRelease) return std::nullopt;
  XKeyEvent& x = event.xkey;
  ReaderKey key;
  key.pressed = event.type == KeyPress;
  key.keycode = x.keycode;
  key.modifiers = x.state & 0xFFFF;
  key.time = static_cast<std::uint32_t>(x.time);
  // The keysym as the modifiers make it (Shift, Num Lock), as toolkits report it.
  KeySym keysym = NoSymbol;
  char ignored[8];
  XLookupString(&x, ignored, sizeof ignored, &keysym, nullptr);
  key.keysym = static_cast<std::uint32_t>(keysym);
  // A key that types a character gives that character; the others their
  // keysym's name ("KP_Enter", "Insert"), which readers match their
  // commands against.
  const char32_t c = code_point(keysym);
  if (c != 0 && !(x.state & ControlMask)) {
    key.character = c;
  } else if (const char* name = XKeysymToString(keysym)) {
    key.name = name;
  }
  return key;
}

}  // namespace orvane
