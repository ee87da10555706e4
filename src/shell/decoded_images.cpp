#include "shell/decoded_images.h"

#include "shell/startup_stamps.h"

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <future>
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

// Written by the main thread only; the worker reads the paths and fulfils
// the promises. `next` is the first picture nobody has claimed: the worker
// and the main thread (for a picture it needs before the worker got to it)
// both claim through it.
//
// The worker keeps at most kLookAhead pictures decoded and not yet taken for
// the last time, so the pictures waiting for their uploads do not all sit in
// memory at once (4 MiB each for most). It waits for room before it claims a
// picture, never after, so the main thread can always claim and decode a
// picture it needs itself.
struct DecodeQueue {
  static constexpr std::size_t kLookAhead = 3;
  std::vector<Pending> items;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> held{0};  // decoded and not yet taken for the last time
  std::atomic<bool> closing{false};
  std::thread worker;
};

namespace {

SharedImage decode_now(std::string_view path) {
  auto image = load_rgba(path);
  return image ? std::make_shared<RgbaImage>(std::move(*image)) : nullptr;
}

void work(DecodeQueue* q) {
  // Below the main thread, which is bringing up the window meanwhile.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  for (;;) {
    for (std::size_t n = q->held.load(); n >= DecodeQueue::kLookAhead && !q->closing; n = q->held.load())
      q->held.wait(n);
    if (q->closing) return;
    const std::size_t i = q->next.fetch_add(1);
    if (i >= q->items.size()) return;
    SharedImage image = decode_now(q->items[i].path);
    stamp("decode", q->items[i].path);
    ++q->held;
    q->items[i].promise.set_value(std::move(image));
  }
}

}  // namespace

DecodeQueueHandle start_decoding(std::span<const DecodeRequest> requests) {
  DecodeQueueHandle q(new DecodeQueue());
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
      // A picture no worker has picked up yet is claimed and decoded here.
      SharedImage image;
      std::size_t expected = i;
      if (q->next.load() <= i && q->next.compare_exchange_strong(expected, i + 1)) {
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
