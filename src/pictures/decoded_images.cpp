#include "pictures/decoded_images.h"

#include "base/startup_stamps.h"

#include <atomic>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace orvane {

namespace {

struct Pending {
  std::string_view path;
  int uses_left;
  std::promise<SharedImage> promise;
  std::shared_future<SharedImage> result;
};

}  // namespace

// `items` and the takers' counts are the taker's; each picture is claimed
// once, by the worker or by its taker, through its flag in `claimed`. Whoever
// claims it decodes it and fulfils its promise. The worker goes through the
// pictures in their announced order and skips those already claimed; a taker
// that finds its picture unclaimed decodes it itself instead of waiting, so a
// picture taken out of its order never waits on a worker that is itself
// waiting for room.
//
// The worker keeps at most kLookAhead pictures decoded and not yet taken for
// the last time, so the pictures waiting for their uploads do not all sit in
// memory at once (4 MiB each for most). It waits for room before it claims a
// picture, never after: a picture the worker has claimed is being decoded, and
// its taker's wait ends with that decode.
struct DecodeQueue {
  static constexpr std::size_t kLookAhead = 3;
  explicit DecodeQueue(std::size_t n) : claimed(n) {}
  std::vector<Pending> items;
  std::vector<std::atomic<bool>> claimed;
  std::atomic<std::size_t> held{0};  // decoded and not yet taken for the last time
  std::atomic<bool> closing{false};
  std::thread worker;
};

namespace {

SharedImage decode_now(std::string_view path) {
  auto image = load_rgba(path);
  return image ? std::make_shared<RgbaImage>(std::move(*image)) : nullptr;
}

// Runs at the main thread's priority: the main thread waits for the pictures
// this thread has claimed, and a lower priority would make it wait longer on
// a busy machine.
void work(DecodeQueue* q) {
  for (std::size_t i = 0; i < q->items.size(); ++i) {
    for (std::size_t n = q->held.load(); n >= DecodeQueue::kLookAhead && !q->closing; n = q->held.load())
      q->held.wait(n);
    if (q->closing) return;
    if (q->claimed[i].exchange(true)) continue;  // its taker decoded it
    SharedImage image = decode_now(q->items[i].path);
    stamp("decode", q->items[i].path);
    ++q->held;
    q->items[i].promise.set_value(std::move(image));
  }
}

}  // namespace

DecodeQueueHandle start_decoding(std::span<const DecodeRequest> requests) {
  DecodeQueueHandle q(new DecodeQueue(requests.size()));
  q->items.reserve(requests.size());
  for (const DecodeRequest& r : requests) {
    Pending p{r.path, r.uses, {}, {}};
    p.result = p.promise.get_future().share();
    q->items.push_back(std::move(p));
  }
  // One worker: the main thread brings up the window and another thread
  // rasterises the fonts meanwhile; more would only compete with them.
  try {
    q->worker = std::thread(work, q.get());
  } catch (const std::system_error&) {
    return nullptr;  // every picture is then decoded when it is taken
  }
  return q;
}

SharedImage take_decoded(DecodeQueue* q, std::string_view path) {
  if (q) {
    for (std::size_t i = 0; i < q->items.size(); ++i) {
      Pending& p = q->items[i];
      if (p.path != path || p.uses_left <= 0) continue;
      // A picture the worker has not claimed yet is claimed and decoded here.
      SharedImage image;
      if (!q->claimed[i].exchange(true)) {
        image = decode_now(path);
        ++q->held;
        p.promise.set_value(image);
      } else {
        image = p.result.get();
      }
      if (--p.uses_left == 0) {
        // The promise's shared state holds the pixels too: let go of both,
        // so the last taker's reference is the only one left.
        p.result = {};
        p.promise = std::promise<SharedImage>();
        --q->held;
        q->held.notify_one();
      }
      return image;
    }
  }
  return decode_now(path);
}

std::size_t pictures_waiting(const DecodeQueue* q) { return q ? q->held.load() : 0; }

void FinishDecoding::operator()(DecodeQueue* q) const {
  // Pictures nobody took (the tray's, when there is no tray) are not waited for.
  q->closing = true;
  ++q->held;  // a change of value wakes a worker waiting for room, which then sees the closing
  q->held.notify_one();
  if (q->worker.joinable()) q->worker.join();
  delete q;
}

}  // namespace orvane
