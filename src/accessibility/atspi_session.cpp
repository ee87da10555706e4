#include "accessibility/atspi_session.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace orvane::atspi {
namespace {

constexpr const char* kStatusBusName = "org.a11y.Bus";
constexpr const char* kStatusPath = "/org/a11y/bus";
constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
constexpr int kBusTimeoutMs = 5000;
// A lost accessibility bus is looked for again this often, this many times.
constexpr unsigned kRejoinIntervalMs = 500;
constexpr int kRejoinAttempts = 20;

// The name's new owner in a NameOwnerChanged signal; empty when it has none.
const char* new_owner(const GioApi& g, GVariant* parameters) {
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* owner = nullptr;
  g.g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &owner);
  return owner ? owner : "";
}

// The members clients call, as AT-SPI's interface descriptions give them.
std::string interfaces_xml() {
  std::string xml = "<node>\n";
  for (const Interface* each : interfaces()) xml.append(each->xml).append("\n");
  return xml + "</node>";
}

}  // namespace

Session::Session(const GioApi& g, std::shared_ptr<Shared> shared)
    : g_(g), shared_(std::move(shared)), objects_(g, *shared_) {}

void Session::run() {
  GMainContext* context = g_.g_main_context_new();
  context_ = context;
  g_.g_main_context_push_thread_default(context);
  loop_ = g_.g_main_loop_new(context, FALSE);
  bool go = false;
  {
    std::lock_guard lock(shared_->mutex);
    go = !shared_->stopping;
    if (go) {
      shared_->context = context;
      shared_->session = this;
    }
  }
  if (go && watch_status()) g_.g_main_loop_run(loop_);
  {
    // From here on the GUI hands this thread nothing more.
    std::lock_guard lock(shared_->mutex);
    shared_->context = nullptr;
    shared_->session = nullptr;
  }
  withdraw();
  if (session_ && status_watch_) g_.g_dbus_connection_signal_unsubscribe(session_, status_watch_);
  if (session_ && status_owner_watch_) g_.g_dbus_connection_signal_unsubscribe(session_, status_owner_watch_);
  if (session_) g_.g_object_unref(session_);
  if (info_) g_.g_dbus_node_info_unref(info_);
  // GDBus finishes with a connection through this context (an unsubscribed
  // signal's queued emissions, the answer to a call of its own): left
  // undispatched, they keep the connection alive after the thread is gone.
  // An idle source of low priority runs once everything before it has.
  bool drained = false;
  GSource* last = g_.g_idle_source_new();
  g_.g_source_set_priority(last, G_PRIORITY_LOW);
  g_.g_source_set_callback(
      last,
      [](gpointer done) -> gboolean {
        *static_cast<bool*>(done) = true;
        return G_SOURCE_REMOVE;
      },
      &drained, nullptr);
  g_.g_source_attach(last, context);
  g_.g_source_unref(last);
  while (!drained) g_.g_main_context_iteration(context, TRUE);
  g_.g_main_loop_unref(loop_);
  g_.g_main_context_pop_thread_default(context);
  g_.g_main_context_unref(context);
}

void Session::stop() {
  is_enabled_ = screen_reader_ = false;  // no rejoining from here on
  withdraw();
  g_.g_main_loop_quit(loop_);
}

void Session::take_update() {
  std::optional<AccessibleTree> tree;
  {
    std::lock_guard lock(shared_->mutex);
    tree.swap(shared_->pending);
    shared_->update_scheduled = false;
  }
  if (!tree || !objects_.bus) return;
  objects_.update(TreeIndex(std::move(*tree)));
  if (!embedded_once_) {
    embedded_once_ = true;
    embed();
  }
}

// --- org.a11y.Status on the session bus ---------------------------------------

bool Session::watch_status() {
  GError* error = nullptr;
  session_ = g_.g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!session_) {
    if (error) g_.g_error_free(error);
    return false;
  }
  // Losing the session bus ends the bridge, never the launcher.
  g_.g_dbus_connection_set_exit_on_close(session_, FALSE);
  status_watch_ = g_.g_dbus_connection_signal_subscribe(
      session_, kStatusBusName, "org.freedesktop.DBus.Properties", "PropertiesChanged", kStatusPath, "org.a11y.Status",
      G_DBUS_SIGNAL_FLAGS_NONE, &Session::on_status_changed, this, nullptr);
  // The accessibility bus's launcher is asked only when it runs: asking
  // would start it, and it the bus and the registry, on a desktop where no
  // assistive technology runs. One that starts later (a reader's doing) is
  // asked then.
  status_owner_watch_ = g_.g_dbus_connection_signal_subscribe(
      session_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
      kStatusBusName, G_DBUS_SIGNAL_FLAGS_NONE, &Session::on_status_owner, this, nullptr);
  ask_status();
  return true;
}

void Session::ask_status() {
  GError* error = nullptr;
  GVariant* reply =
      g_.g_dbus_connection_call_sync(session_, kStatusBusName, kStatusPath, "org.freedesktop.DBus.Properties", "GetAll",
                                     g_.g_variant_new("(s)", "org.a11y.Status"), type("(a{sv})"),
                                     G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs, nullptr, &error);
  if (error) g_.g_error_free(error);
  if (reply) {
    GVariant* properties = g_.g_variant_get_child_value(reply, 0);
    apply_status(properties);
    g_.g_variant_unref(properties);
    g_.g_variant_unref(reply);
  }
}

void Session::on_status_owner(GDBusConnection*, const char*, const char*, const char*, const char*,
                              GVariant* parameters, gpointer self) {
  auto& session = *static_cast<Session*>(self);
  if (*new_owner(session.g_, parameters)) session.ask_status();
}

void Session::apply_status(GVariant* properties) {
  for (const char* name : {"IsEnabled", "ScreenReaderEnabled"}) {
    GVariant* value = g_.g_variant_lookup_value(properties, name, type("b"));
    if (!value) continue;
    (std::strcmp(name, "IsEnabled") == 0 ? is_enabled_ : screen_reader_) = g_.g_variant_get_boolean(value) != 0;
    g_.g_variant_unref(value);
  }
  if (is_enabled_ || screen_reader_) {
    export_tree();
  } else {
    withdraw();
  }
}

void Session::on_status_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                GVariant* parameters, gpointer self) {
  auto& session = *static_cast<Session*>(self);
  if (!session.g_.g_variant_is_of_type(parameters, type("(sa{sv}as)"))) return;
  GVariant* changed = session.g_.g_variant_get_child_value(parameters, 1);
  session.apply_status(changed);
  session.g_.g_variant_unref(changed);
}

// --- The accessibility bus ------------------------------------------------------

void Session::export_tree() {
  if (objects_.bus) return;
  GError* error = nullptr;
  GVariant* reply =
      g_.g_dbus_connection_call_sync(session_, kStatusBusName, kStatusPath, "org.a11y.Bus", "GetAddress", nullptr,
                                     type("(s)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &error);
  if (!reply) {
    if (error) g_.g_error_free(error);
    return;
  }
  const char* address = nullptr;
  GDBusConnection* bus = nullptr;
  g_.g_variant_get(reply, "(&s)", &address);
  if (address && *address)
    bus = g_.g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
  g_.g_variant_unref(reply);
  if (!bus) {
    if (error) g_.g_error_free(error);
    return;
  }
  objects_.bus = bus;
  g_.g_dbus_connection_set_exit_on_close(bus, FALSE);
  objects_.unique_name = g_.g_dbus_connection_get_unique_name(bus);

  if (!info_) info_ = g_.g_dbus_node_info_new_for_xml(interfaces_xml().c_str(), nullptr);
  static const GDBusSubtreeVTable kSubtree{&Session::enumerate, &Session::introspect, &Session::dispatch, {}};
  subtree_ = g_.g_dbus_connection_register_subtree(
      bus, kObjectRoot, &kSubtree, G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES, this, nullptr, nullptr);
  cache_ = g_.g_dbus_connection_register_object(bus, kCachePath, interface_info(kCache.name), &kVtable, this, nullptr,
                                                nullptr);
  // A registry that starts again (or late) is embedded with again.
  registry_watch_ = g_.g_dbus_connection_signal_subscribe(
      bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus", kRegistryName,
      G_DBUS_SIGNAL_FLAGS_NONE, &Session::on_registry_owner, this, nullptr);
  // A bus that goes away (its daemon ended) is noticed, and the new one joined.
  closed_handler_ = g_.g_signal_connect_data(bus, "closed", G_CALLBACK(&Session::on_bus_closed), this, nullptr,
                                             static_cast<GConnectFlags>(0));
  // The registry is asked to embed the application once its first tree is
  // here (take_update), so a reader never finds it empty.
  {
    std::lock_guard lock(shared_->mutex);
    shared_->bus = bus;
  }
  // The GUI describes its next frame for the reader: wake it for one.
  ++shared_->exports;
  shared_->live = true;
  wake_gui(*shared_);
}

void Session::withdraw() {
  shared_->live = false;
  GDBusConnection* bus = objects_.bus;
  if (!bus) return;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->bus = nullptr;
  }
  if (subtree_) g_.g_dbus_connection_unregister_subtree(bus, subtree_);
  if (cache_) g_.g_dbus_connection_unregister_object(bus, cache_);
  if (registry_watch_) g_.g_dbus_connection_signal_unsubscribe(bus, registry_watch_);
  if (closed_handler_) g_.g_signal_handler_disconnect(bus, closed_handler_);
  subtree_ = cache_ = registry_watch_ = 0;
  closed_handler_ = 0;
  embedded_once_ = false;
  g_.g_dbus_connection_close(bus, nullptr, nullptr, nullptr);
  g_.g_object_unref(bus);
  objects_.bus = nullptr;
  embedding_ = false;
  objects_.clear();
}

void Session::embed() {
  if (embedding_) return;
  embedding_ = true;
  g_.g_dbus_connection_call(objects_.bus, kRegistryName, kRootPath, "org.a11y.atspi.Socket", "Embed",
                            g_.g_variant_new("((so))", objects_.unique_name.c_str(), kRootPath), type("((so))"),
                            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &Session::on_embedded, this);
}

void Session::on_embedded(GObject* source, GAsyncResult* result, gpointer self) {
  auto& session = *static_cast<Session*>(self);
  const GioApi& g = session.g_;
  GError* error = nullptr;
  GVariant* reply = g.g_dbus_connection_call_finish(reinterpret_cast<GDBusConnection*>(source), result, &error);
  session.embedding_ = false;
  if (!reply) {
    if (error) g.g_error_free(error);
    return;
  }
  // The connection may have been withdrawn meanwhile.
  if (reinterpret_cast<GDBusConnection*>(source) == session.objects_.bus) {
    const char* name = nullptr;
    const char* path = nullptr;
    g.g_variant_get(reply, "((&s&o))", &name, &path);
    session.objects_.desktop_name = name;
    session.objects_.desktop_path = path;
  }
  g.g_variant_unref(reply);
}

void Session::on_registry_owner(GDBusConnection*, const char*, const char*, const char*, const char*,
                                GVariant* parameters, gpointer self) {
  auto& session = *static_cast<Session*>(self);
  const char* owner = new_owner(session.g_, parameters);
  // A registry that is not the one embedded with (a new one, or the first
  // one started by the Embed call itself, whose answer is on its way).
  if (session.objects_.bus && session.embedded_once_ && *owner && session.objects_.desktop_name != owner)
    session.embed();
}

void Session::on_bus_closed(GDBusConnection* bus, gboolean /*remote_peer_vanished*/, GError* /*error*/, gpointer self) {
  auto& session = *static_cast<Session*>(self);
  if (bus != session.objects_.bus) return;
  session.withdraw();
  session.rejoin_attempts_ = 0;
  session.rejoin();
}

void Session::rejoin() {
  if (objects_.bus || !(is_enabled_ || screen_reader_)) return;
  export_tree();
  if (objects_.bus || ++rejoin_attempts_ > kRejoinAttempts) return;
  // The bus's launcher may still be starting its new daemon: ask again soon.
  GSource* later = g_.g_timeout_source_new(kRejoinIntervalMs);
  g_.g_source_set_callback(
      later,
      [](gpointer self) -> gboolean {
        static_cast<Session*>(self)->rejoin();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  g_.g_source_attach(later, context_);
  g_.g_source_unref(later);
}

// --- GDBus callbacks (all on the bridge thread) -----------------------------------

GDBusInterfaceInfo* Session::interface_info(const char* name) const {
  return g_.g_dbus_node_info_lookup_interface(info_, name);
}

void Session::method_call(GDBusConnection*, const char*, const char* path, const char* iface, const char* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
  auto& session = *static_cast<Session*>(self);
  const GioApi& g = session.g_;
  Target target{};
  if (std::string_view(iface) != kCache.name) {
    const auto found = target_of(path);
    // A reader that still holds an object that went finds it defunct.
    if (found && !session.objects_.exists(*found) && std::string_view(iface) == kAccessible.name &&
        std::string_view(method) == "GetState") {
      g.g_dbus_method_invocation_return_value(invocation, defunct_state(g));
      return;
    }
    if (!found || !session.objects_.exists(*found)) {
      g.g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownObject",
                                                   "This object is no longer shown");
      return;
    }
    target = *found;
  }
  const Interface* answering = interface_named(iface);
  if (GVariant* reply = answering ? answering->method(session.objects_, target, method, parameters) : nullptr) {
    g.g_dbus_method_invocation_return_value(invocation, reply);
  } else {
    g.g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

GVariant* Session::get_property(GDBusConnection*, const char*, const char* path, const char* iface, const char* name,
                                GError** error, gpointer self) {
  auto& session = *static_cast<Session*>(self);
  const auto target = target_of(path);
  const Interface* answering = interface_named(iface);
  GVariant* value = target && session.objects_.exists(*target) && answering && answering->property
                        ? answering->property(session.objects_, *target, name)
                        : nullptr;
  // GDBus requires the error with no value (it aborts otherwise): an object
  // can go between the check of its interfaces and this call.
  if (!value)
    session.g_.g_set_error_literal(error, session.g_.g_dbus_error_quark(), G_DBUS_ERROR_UNKNOWN_OBJECT,
                                   "This object is no longer shown");
  return value;
}

gboolean Session::set_property(GDBusConnection*, const char*, const char* path, const char* iface, const char* name,
                               GVariant* value, GError**, gpointer self) {
  auto& session = *static_cast<Session*>(self);
  const auto target = target_of(path);
  // The registry numbers the application through Id.
  if (!target || !target->root || std::string_view(iface) != kApplication.name || std::string_view(name) != "Id")
    return FALSE;
  session.objects_.application_id = session.g_.g_variant_get_int32(value);
  return TRUE;
}

gchar** Session::enumerate(GDBusConnection*, const char*, const char*, gpointer self) {
  auto& session = *static_cast<Session*>(self);
  const GioApi& g = session.g_;
  const TreeIndex& index = session.objects_.index;
  std::vector<std::string> names{"root"};
  for (const WidgetDescription& w : index.tree().widgets)
    if (index.widget(w.id) == &w) names.push_back(object_name(w.id, session.objects_.appearance(w.id)));
  auto** list = static_cast<gchar**>(g.g_malloc0((names.size() + 1) * sizeof(gchar*)));
  for (std::size_t i = 0; i < names.size(); ++i) list[i] = g.g_strdup(names[i].c_str());
  return list;
}

GDBusInterfaceInfo** Session::introspect(GDBusConnection*, const char*, const char*, const char* node, gpointer self) {
  auto& session = *static_cast<Session*>(self);
  const GioApi& g = session.g_;
  // GDBus hands the registered path or the object's own, depending on the
  // call; the node's name is the same in both.
  if (!node) return nullptr;
  const auto target = target_of(std::string(kObjectRoot) + "/" + node);
  if (!target) return nullptr;
  // An object that went still answers Accessible's calls: defunct to
  // GetState, an error to the rest.
  const std::vector<const char*> names =
      session.objects_.exists(*target) ? session.objects_.interfaces_of(*target) : std::vector{kAccessible.name};
  auto** list = static_cast<GDBusInterfaceInfo**>(g.g_malloc0((names.size() + 1) * sizeof(GDBusInterfaceInfo*)));
  for (std::size_t i = 0; i < names.size(); ++i)
    list[i] = g.g_dbus_interface_info_ref(session.interface_info(names[i]));
  return list;
}

const GDBusInterfaceVTable* Session::dispatch(GDBusConnection*, const char*, const char*, const char*, const char*,
                                              gpointer* out_user_data, gpointer self) {
  *out_user_data = self;
  return &kVtable;
}

gboolean run_update(gpointer session) {
  static_cast<Session*>(session)->take_update();
  return G_SOURCE_REMOVE;
}

gboolean run_stop(gpointer session) {
  static_cast<Session*>(session)->stop();
  return G_SOURCE_REMOVE;
}

}  // namespace orvane::atspi
