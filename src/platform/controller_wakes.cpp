#include "platform/controller_wakes.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orvane {

namespace {

constexpr std::uint32_t kDeviceChanges = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM;

// Reads whatever waits on a non-blocking descriptor; false when it has gone
// (a controller unplugged).
bool drain(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

ControllerWakes::ControllerWakes(std::vector<std::string> folders) : folders_(std::move(folders)) {
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  watch_folders();
}

ControllerWakes::~ControllerWakes() {
  for (const Controller& c : controllers_)
    if (c.fd >= 0) close(c.fd);
  if (inotify_ >= 0) close(inotify_);
}

void ControllerWakes::watch_folders() {
  if (inotify_ < 0) return;
  for (const std::string& folder : folders_) {
    // A watch added twice is the same watch: this is safe to repeat.
    if (inotify_add_watch(inotify_, folder.c_str(), kDeviceChanges | IN_ONLYDIR) >= 0) {
      folders_watched_ = true;
    } else if (const auto slash = folder.rfind('/'); slash != std::string::npos && slash > 0) {
      // Not there yet: its parent tells when it appears.
      inotify_add_watch(inotify_, folder.substr(0, slash).c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
    }
  }
}

void ControllerWakes::add(int id, const std::string& node) {
  remove(id);
  int fd = -1;
  if (!node.empty() && node.front() == '/') fd = open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  controllers_.push_back({id, fd});
}

void ControllerWakes::remove(int id) {
  std::erase_if(controllers_, [id](const Controller& c) {
    if (c.id != id) return false;
    if (c.fd >= 0) close(c.fd);
    return true;
  });
}

bool ControllerWakes::polled() const {
  if (!folders_watched_) return true;
  return std::any_of(controllers_.begin(), controllers_.end(), [](const Controller& c) { return c.fd < 0; });
}

void ControllerWakes::add_wait(std::vector<pollfd>& fds, Clock::time_point now) {
  wait_first_ = fds.size();
  if (inotify_ >= 0) fds.push_back({inotify_, POLLIN, 0});
  // A controller looked at less than kReadInterval ago waits for its turn
  // (longest_wait wakes the loop then).
  if (now >= readers_back_)
    for (const Controller& c : controllers_)
      if (c.fd >= 0) fds.push_back({c.fd, POLLIN, 0});
  wait_count_ = fds.size() - wait_first_;
}

void ControllerWakes::finish_wait(std::span<const pollfd> fds, Clock::time_point now) {
  if (fds.size() < wait_first_ + wait_count_) return;
  for (const pollfd& p : fds.subspan(wait_first_, wait_count_)) {
    if (p.revents == 0) continue;
    if (p.fd == inotify_) {
      drain(inotify_);
      watch_folders();  // a device folder that has just appeared
      rescan_until_ = now + kRescanFor;
      next_rescan_ = now;
      continue;
    }
    update_due_ = true;
    readers_back_ = now + kReadInterval;
    if (!drain(p.fd) || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      // Unplugged: SDL notices on its update; the node is not watched again.
      for (Controller& c : controllers_)
        if (c.fd == p.fd) {
          close(c.fd);
          c.fd = -1;
        }
    }
  }
}

std::chrono::milliseconds ControllerWakes::longest_wait(std::chrono::milliseconds wait, Clock::time_point now) const {
  auto until = [now](Clock::time_point at) {
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(at - now), std::chrono::milliseconds(0));
  };
  if (!controllers_.empty() && polled()) wait = std::min(wait, until(last_update_ + kReadInterval));
  if (now < rescan_until_) wait = std::min(wait, until(next_rescan_));
  // Nodes held back from the wait after a read get their turn again.
  if (now < readers_back_) wait = std::min(wait, until(readers_back_));
  return wait;
}

bool ControllerWakes::take_update(Clock::time_point now) {
  bool due = update_due_;
  if (now < rescan_until_ && now >= next_rescan_) {
    due = true;
    next_rescan_ = now + kRescanStep;
  }
  // Nothing to watch: looked at every turn, as SDL's own pump would.
  if (!folders_watched_) due = true;
  if (!controllers_.empty() && polled() && now >= last_update_ + kReadInterval) due = true;
  if (!due) return false;
  update_due_ = false;
  last_update_ = now;
  return true;
}

}  // namespace orvane
