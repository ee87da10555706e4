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

#include "accessibility/atspi_objects.h"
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

void post_request(Shared& shared, AccessibleRequest::Kind kind, ImGuiID id, int offset) {
  {
    std::lock_guard lock(shared.mutex);
    shared.requests.push_back({kind, id, offset});
  }
  wake_gui(shared);
}

namespace {

// The bridge thread's context, with a reference the caller drops, and its
// session: what a call is queued to. Called with the mutex held.
std::pair<GMainContext*, void*> queue_target(const GioApi& g, const Shared& shared) {
  if (!shared.context || !shared.session) return {nullptr, nullptr};
  return {g.g_main_context_ref(shared.context), shared.session};
}

}  // namespace

void hand_over(const GioApi& g, Shared& shared, AccessibleTree tree) {
  std::pair<GMainContext*, void*> target{nullptr, nullptr};
  {
    std::lock_guard lock(shared.mutex);
    shared.pending = std::move(tree);
    if (shared.update_scheduled) return;
    target = queue_target(g, shared);
    shared.update_scheduled = target.first != nullptr;
  }
  if (!target.first) return;
  g.g_main_context_invoke_full(target.first, G_PRIORITY_DEFAULT, &run_update, target.second, nullptr);
  g.g_main_context_unref(target.first);
}

void ask_to_stop(const GioApi& g, Shared& shared) {
  std::pair<GMainContext*, void*> target{nullptr, nullptr};
  {
    std::lock_guard lock(shared.mutex);
    shared.stopping = true;
    shared.live = false;
    target = queue_target(g, shared);
  }
  if (!target.first) return;
  g.g_main_context_invoke_full(target.first, G_PRIORITY_HIGH, &run_stop, target.second, nullptr);
  g.g_main_context_unref(target.first);
}

}  // namespace atspi

namespace {
// GLib's 'gmain' and 'gdbus', and one of its pool for the asynchronous calls.
constexpr std::size_t kGioThreads = 3;

// The registry's device event controller, which hands keys to the readers'
// listeners and says whether one took the key.
constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
constexpr const char* kControllerPath = "/org/a11y/atspi/registry/deviceeventcontroller";
constexpr const char* kControllerInterface = "org.a11y.atspi.DeviceEventController";
constexpr std::uint32_t kKeyPressed = 0, kKeyReleased = 1;  // AT-SPI's key event types
// The key event record as the registry reads it: type, keysym, keycode and
// modifiers as 16-bit numbers, time, text, whether it is text. (Its
// introspection says "(uiuuisb)"; that is refused as invalid arguments.)
constexpr const char* kKeyRecord = "((uinnisb))";
// How long a key waits for the readers' answer: a reader answers in a
// millisecond or two; one that takes longer is busy or gone, and the
// launcher then acts on the key itself.
constexpr int kKeyPatienceMs = 250;
// After a key went unanswered, keys are offered without waiting for this long.
constexpr auto kKeysUnwaitedFor = std::chrono::seconds(5);
}  // namespace

AccessibilityBridge::AccessibilityBridge() : shared_(std::make_shared<Shared>()) {}

AccessibilityBridge::~AccessibilityBridge() {
  // The thread holds its own share of the state and ends by itself; the
  // descriptor goes with the last share.
  if (const GioApi* g = started_ ? load_gio() : nullptr) {
    atspi::ask_to_stop(*g, *shared_);
    return;
  }
  std::lock_guard lock(shared_->mutex);
  shared_->stopping = true;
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

// Acquire: what the bridge thread set up before it went live is seen by
// the GUI thread that reads true.
bool AccessibilityBridge::live() const { return shared_->live.load(std::memory_order_acquire); }

std::uint64_t AccessibilityBridge::exports() const { return shared_->exports.load(); }

void AccessibilityBridge::publish(AccessibleTree tree) {
  if (!live()) return;
  if (const GioApi* g = load_gio()) atspi::hand_over(*g, *shared_, std::move(tree));
}

bool AccessibilityBridge::key_consumed(const ReaderKey& key) {
  if (!live()) return false;
  const GioApi* g = load_gio();
  if (!g) return false;
  GDBusConnection* bus = nullptr;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->bus) bus = static_cast<GDBusConnection*>((g->g_object_ref)(shared_->bus));
  }
  if (!bus) return false;
  // The character typed as text, or the keysym's name, as toolkits send it.
  char typed[8] = {};
  if (key.character != 0) g->g_unichar_to_utf8(static_cast<gunichar>(key.character), typed);
  GVariant* record = g->g_variant_new(
      kKeyRecord, key.pressed ? kKeyPressed : kKeyReleased, static_cast<gint32>(key.keysym),
      static_cast<gint16>(key.keycode), static_cast<gint16>(key.modifiers), static_cast<gint32>(key.time),
      key.character ? typed : key.name.c_str(), static_cast<gboolean>(key.character != 0));
  bool consumed = false;
  const auto now = std::chrono::steady_clock::now();
  if (now < keys_unwaited_until_) {
    // The reader still hears the key; the launcher does not wait for it.
    g->g_dbus_connection_call(bus, kRegistryName, kControllerPath, kControllerInterface, "NotifyListenersSync", record,
                              nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
  } else {
    GError* error = nullptr;
    GVariant* reply = g->g_dbus_connection_call_sync(bus, kRegistryName, kControllerPath, kControllerInterface,
                                                     "NotifyListenersSync", record, atspi::type("(b)"),
                                                     G_DBUS_CALL_FLAGS_NO_AUTO_START, kKeyPatienceMs, nullptr, &error);
    if (reply) {
      gboolean taken = FALSE;
      g->g_variant_get(reply, "(b)", &taken);
      consumed = taken != FALSE;
      g->g_variant_unref(reply);
    } else if (error) {
      if (g->g_error_matches(error, g->g_io_error_quark(), G_IO_ERROR_TIMED_OUT))
        keys_unwaited_until_ = now + kKeysUnwaitedFor;
      g->g_error_free(error);
    }
  }
  g->g_object_unref(bus);
  return consumed;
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
