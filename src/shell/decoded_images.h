#pragma once
// Embedded pictures decoded ahead of their use. Start-up names the pictures
// it will need; a background thread decodes each of them once while the main
// thread brings up the window, and every user then takes the same pixels.
// Without a background decode for a path, it is decoded on the spot.
#include <memory>
#include <span>
#include <string_view>

#include "shell/images.h"

namespace orvane {

// Shared pixels; the last holder may change them (the grey badge does).
using SharedImage = std::shared_ptr<RgbaImage>;

struct DecodeRequest {
  std::string_view path;  // a constant string (lives for the whole run)
  int uses;               // how many takers will ask for it
};

// Starts decoding on a background thread, in the order given. Main thread only.
void start_decoding(std::span<const DecodeRequest> requests);

// The picture at `path`: waits for its background decode if one was started,
// else decodes it now. Empty when it does not decode. After its last
// announced use the store lets go, so the pixels are freed with the taker's
// last reference. Main thread only.
SharedImage take_decoded(std::string_view path);

// Waits for the background thread and drops whatever was not taken (for
// example the tray's pictures when there is no tray). Main thread only.
void finish_decoding();

}  // namespace orvane
