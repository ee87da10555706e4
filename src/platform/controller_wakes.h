#pragma once
// When the event loop has to look at the game controllers. SDL reads a
// controller only when it is asked to update, and it offers nothing to sleep
// on: asked every turn, or every 16 ms while one is plugged in, it costs
// wake-ups and system calls for nothing while nobody plays.
//
// Instead the loop sleeps on what the kernel offers:
// - the device folders (/dev/input for evdev and joystick nodes, /dev for
//   hidraw ones), watched with inotify: a controller plugged in or out
//   creates or removes a node there, and SDL is then asked to look for
//   devices for a short while (the system's device manager may publish the
//   device a moment after its node appears);
// - each open controller's own node, opened a second time for reading: it
//   becomes readable when the controller sends input, and SDL, which reads
//   its own copy of the events, is asked to update then. A controller that
//   streams reports without pause is looked at no more often than every
//   16 ms.
// A controller without a node of its own (SDL's virtual ones), or a system
// without the folders to watch, is polled as before: every 16 ms while such
// a controller is open, and on every loop turn where nothing can be watched.
#include <poll.h>

#include <chrono>
#include <span>
#include <string>
#include <vector>

namespace orvane {

class ControllerWakes {
 public:
  using Clock = std::chrono::steady_clock;

  // How often a controller is looked at at most (a polled one: exactly).
  static constexpr std::chrono::milliseconds kReadInterval{16};
  // After a change in a device folder SDL is asked to look for devices
  // every kRescanStep for kRescanFor.
  static constexpr std::chrono::milliseconds kRescanStep{100};
  static constexpr std::chrono::milliseconds kRescanFor{2000};

  // Watches the given device folders (the default ones when none are given);
  // those that do not exist yet are watched for in their parent.
  explicit ControllerWakes(std::vector<std::string> folders = {"/dev/input", "/dev"});
  ~ControllerWakes();
  ControllerWakes(const ControllerWakes&) = delete;
  ControllerWakes& operator=(const ControllerWakes&) = delete;

  // A controller was opened; `node` is the device path SDL reads it from,
  // empty when it has none. Opens the node for reading; without one the
  // controller is polled.
  void add(int id, const std::string& node);
  void remove(int id);
  bool empty() const { return controllers_.empty(); }

  // Adds what to sleep on to `fds`; the loop passes the same vector to
  // finish_wait once poll() has returned.
  void add_wait(std::vector<pollfd>& fds, Clock::time_point now);
  void finish_wait(std::span<const pollfd> fds, Clock::time_point now);

  // The longest the loop may sleep from `now`.
  std::chrono::milliseconds longest_wait(std::chrono::milliseconds wait, Clock::time_point now) const;

  // Whether SDL is to be asked to update its controllers now; taking a
  // "yes" counts as the update done.
  bool take_update(Clock::time_point now);

 private:
  struct Controller {
    int id;
    int fd;  // -1: polled
  };
  bool polled() const;
  void watch_folders();

  std::vector<std::string> folders_;
  int inotify_ = -1;
  bool folders_watched_ = false;  // some device folder itself is watched
  std::vector<Controller> controllers_;
  bool update_due_ = true;  // the first turn looks, as SDL's start does
  Clock::time_point last_update_{};
  Clock::time_point readers_back_{};  // nodes that were readable are watched again from then
  Clock::time_point rescan_until_{};
  Clock::time_point next_rescan_{};
  std::size_t wait_first_ = 0;
  std::size_t wait_count_ = 0;
};

}  // namespace orvane
