#pragma once
// An X11 key event in the terms a screen reader is offered keys in.
#include <X11/Xlib.h>

#include <optional>

#include "shell/reader_key.h"

namespace orvane {

// The key of a KeyPress or KeyRelease event; nothing for other events.
std::optional<ReaderKey> reader_key(XEvent& event);

}  // namespace orvane
