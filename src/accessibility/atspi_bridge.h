#pragma once
// The launcher on the accessibility bus (AT-SPI 2), spoken over D-Bus with
// GIO opened at run time. It costs nothing while no assistive technology
// runs: a thread of its own watches org.a11y.Status on the session bus and
// only when a screen reader (or any assistive technology) asks for the tree
// does it connect to the accessibility bus, export the window's objects and
// embed them with the registry; it withdraws when both flags fall again.
// Every call is answered on that thread from the last frame's tree, so the
// window never waits for the bus, nor the bus for the window.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "accessibility/accessible_tree.h"
#include "shell/reader_key.h"

namespace orvane {

class AccessibilityBridge {
 public:
  AccessibilityBridge();   // starts nothing
  ~AccessibilityBridge();  // withdraws from the bus; never waits for it
  AccessibilityBridge(const AccessibilityBridge&) = delete;
  AccessibilityBridge& operator=(const AccessibilityBridge&) = delete;

  // Starts watching the session bus, once. Does nothing without a known
  // session bus address or without GIO. GUI thread; call it after the first
  // frame is on the screen, so start-up does not pay for it.
  void start();

  // True while the tree is exported: only then is each frame's tree
  // wanted. Cheap (one atomic load).
  bool live() const;
  // Counts the times the tree was exported: a new export wants the whole
  // tree again, even when nothing changed since the last one handed over.
  std::uint64_t exports() const;

  // Hands over the tree of a frame that differs from the last one handed
  // over (or the first since the bridge went live); the bridge answers from
  // it and tells the screen reader what changed.
  void publish(AccessibleTree tree);

  // Offers a key to the readers listening for keys (through the registry's
  // device event controller) before the launcher acts on it; true when one
  // took it. No cost while the bridge is not live; a reader that does not
  // answer within a bound gets its keys without being waited for, for a
  // while. GUI thread.
  bool key_consumed(const ReaderKey& key);

  // What the assistive technology asked for since the last call, in order.
  std::vector<AccessibleRequest> take_requests();

  // The loop's wait: a request, or the bridge going live, wakes the loop at
  // once. prepare_wait appends the descriptor to watch; finish_wait returns
  // true when the frame routine should run.
  void prepare_wait(std::vector<pollfd>& fds, int& timeout_ms);
  bool finish_wait(std::span<pollfd> fds);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  bool started_ = false;
  std::chrono::steady_clock::time_point keys_unwaited_until_{};  // a reader was too slow for a key
};

}  // namespace orvane
