#pragma once
// What the GUI thread and the bridge thread share: the newest tree handed
// over, the requests a reader made, and the bridge thread's GLib context
// while its loop runs. Everything else belongs to one thread alone.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "accessibility/accessible_tree.h"
#include "accessibility/atspi_bridge.h"
#include "accessibility/gio_api.h"

namespace orvane {

struct AccessibilityBridge::Shared {
  ~Shared() {
    if (wake_fd >= 0) close(wake_fd);
  }
  std::mutex mutex;
  // Guarded by the mutex.
  std::optional<AccessibleTree> pending;  // the newest tree not yet taken by the bridge
  bool update_scheduled = false;
  std::vector<AccessibleRequest> requests;
  GMainContext* context = nullptr;  // the bridge thread's, once it runs
  void* session = nullptr;          // the bridge thread's session, while its loop runs
  GDBusConnection* bus = nullptr;   // the accessibility bus, while exported (the GUI thread offers keys on it)
  bool stopping = false;
  // Lock-free.
  std::atomic<bool> live{false};
  std::atomic<std::uint64_t> exports{0};
  int wake_fd = -1;  // written when a request is queued or the tree is wanted; read by the GUI loop
};

namespace atspi {

using Shared = AccessibilityBridge::Shared;

// Wakes the GUI loop's wait (bridge thread).
void wake_gui(Shared& shared);
// Queues what a reader asked of a widget for the GUI, and wakes it.
void post_request(Shared& shared, AccessibleRequest::Kind kind, ImGuiID id, int offset = 0);

// The GUI thread's two calls into the bridge thread: a new tree, and the
// end. Neither holds the mutex while it queues the call, so both are safe
// also when the bridge's context is the caller's own (GLib then runs the
// call at once, and the call takes the mutex itself).
void hand_over(const GioApi& g, Shared& shared, AccessibleTree tree);
void ask_to_stop(const GioApi& g, Shared& shared);

}  // namespace atspi
}  // namespace orvane
