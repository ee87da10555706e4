#pragma once
// Embedded pictures decoded ahead of their use. Start-up names the pictures
// it will need; a background thread decodes each of them once while the main
// thread brings up the window, and every user then takes the same pixels.
// Without a background decode for a path, it is decoded on the spot.
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "pictures/images.h"

namespace orvane {

// Shared pixels; the last holder may change them (the grey badge does).
using SharedImage = std::shared_ptr<RgbaImage>;

struct DecodeRequest {
  std::string_view path;  // a constant string (lives for the whole run)
  int uses;               // how many takers will ask for it
};

// The pictures being decoded in the background, and their takers' counts.
struct DecodeQueue;

// Ending a queue waits for its thread and drops whatever was not taken (for
// example the tray's pictures when there is no tray).
struct FinishDecoding {
  void operator()(DecodeQueue* queue) const;
};
using DecodeQueueHandle = std::unique_ptr<DecodeQueue, FinishDecoding>;

// Starts decoding on a background thread, in the order given; empty when no
// thread can be started (every picture is then decoded when it is taken).
// The pictures may be taken in any order: one the thread has not reached yet
// is decoded by its taker.
DecodeQueueHandle start_decoding(std::span<const DecodeRequest> requests);

// How many decoded pictures wait for their last taker now. The background
// thread stays at most three pictures ahead of the takers, so the pictures
// waiting for their uploads do not all sit in memory at once.
std::size_t pictures_waiting(const DecodeQueue* queue);

// The picture at `path`: waits for its background decode when `queue` has
// one, else decodes it now (also with no queue at all). Empty when it does
// not decode. After its last announced use the queue lets go, so the pixels
// are freed with the taker's last reference. One taking thread only (start-up
// takes them on the main thread).
SharedImage take_decoded(DecodeQueue* queue, std::string_view path);

}  // namespace orvane
