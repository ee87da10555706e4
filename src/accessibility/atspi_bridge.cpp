// The GUI thread's side of the bridge and the hand-over to its thread.
#include "accessibility/atspi_bridge.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "accessibility/atspi_session.h"
#include "accessibility/atspi_shared.h"
#include "accessibility/gio_api.h"
#include "base/session_bus.h"
#include "base/spare_threads.h"

namespace orvane {

namespace atspi {

void wake_gui(Shared& shared) {
  const std::uint64_t one = 1;
  if (shared.wake_fd >= 0) [[maybe_unused]]
    auto written = write(shared.wake_fd, &one, sizeof one);
}

void post_request(Shared& shared, AccessibleRequest::Kind kind, ImGuiID id) {
  {
    std::lock_guard lock(shared.mutex);
    shared.requests.push_back({kind, id});
  }
  wake_gui(shared);
}

}  // namespace atspi

namespace {
// GLib's 'gmain' and 'gdbus', and one of its pool for the asynchronous calls.
constexpr std::size_t kGioThreads = 3;
}  // namespace

AccessibilityBridge::AccessibilityBridge() : shared_(std::make_shared<Shared>()) {}

AccessibilityBridge::~AccessibilityBridge() {
  const GioApi* g = started_ ? load_gio() : nullptr;
  std::lock_guard lock(shared_->mutex);
  shared_->stopping = true;
  shared_->live = false;
  if (g && shared_->context && shared_->session)
    g->g_main_context_invoke_full(shared_->context, G_PRIORITY_HIGH, &atspi::run_stop, shared_->session, nullptr);
  // The thread holds its own share of the state and ends by itself; the
  // descriptor goes with the last share.
}

void AccessibilityBridge::start() {
  if (started_) return;
  started_ = true;
  // Without a known session bus there is nobody to ask.
  if (!session_bus_known(std::getenv("DBUS_SESSION_BUS_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"))) return;
  shared_->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  try {
    std::thread([shared = shared_] {
      // GIO's bus connection needs GLib's own threads ('gmain', 'gdbus'),
      // and GLib ends the process when it cannot have them.
      if (!threads_to_spare(kGioThreads)) return;
      const GioApi* g = load_gio();
      if (!g) return;
      atspi::Session(*g, shared).run();
    }).detach();
  } catch (const std::system_error&) {
    // No thread, no bridge.
  }
}

bool AccessibilityBridge::live() const { return shared_->live.load(std::memory_order_relaxed); }

std::uint64_t AccessibilityBridge::exports() const { return shared_->exports.load(); }

void AccessibilityBridge::publish(AccessibleTree tree) {
  if (!live()) return;
  const GioApi* g = load_gio();
  std::lock_guard lock(shared_->mutex);
  shared_->pending = std::move(tree);
  if (!shared_->update_scheduled && g && shared_->context && shared_->session) {
    shared_->update_scheduled = true;
    g->g_main_context_invoke_full(shared_->context, G_PRIORITY_DEFAULT, &atspi::run_update, shared_->session, nullptr);
  }
}

std::vector<AccessibleRequest> AccessibilityBridge::take_requests() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->requests, {});
}

void AccessibilityBridge::prepare_wait(std::vector<pollfd>& fds, int& /*timeout_ms*/) {
  if (shared_->wake_fd >= 0) fds.push_back({shared_->wake_fd, POLLIN, 0});
}

bool AccessibilityBridge::finish_wait(std::span<pollfd> fds) {
  for (pollfd& entry : fds) {
    if (entry.fd != shared_->wake_fd || !(entry.revents & POLLIN)) continue;
    std::uint64_t count = 0;
    [[maybe_unused]] auto got = read(shared_->wake_fd, &count, sizeof count);
    return true;
  }
  return false;
}

}  // namespace orvane
