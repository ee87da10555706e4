#include "accessibility/atspi_bridge.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "accessibility/atspi_model.h"
#include "accessibility/gio_api.h"
#include "base/session_bus.h"
#include "base/spare_threads.h"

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
  bool stopping = false;
  // Lock-free.
  std::atomic<bool> live{false};
  std::atomic<std::uint64_t> exports{0};
  int wake_fd = -1;  // written when a request is queued or the tree is wanted; read by the GUI loop
};

namespace {

using namespace std::string_view_literals;
using Shared = AccessibilityBridge::Shared;

// GLib's 'gmain' and 'gdbus', and one of its pool for the asynchronous calls.
constexpr std::size_t kGioThreads = 3;
constexpr const char* kStatusBusName = "org.a11y.Bus";
constexpr const char* kStatusPath = "/org/a11y/bus";
constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
constexpr const char* kObjectRoot = "/org/a11y/atspi/accessible";
constexpr const char* kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
constexpr const char* kCachePath = "/org/a11y/atspi/cache";
constexpr int kBusTimeoutMs = 5000;
constexpr const char* kToolkitName = "Dear ImGui";
constexpr const char* kToolkitVersion = "1.86";

// The members clients call, as AT-SPI's interface descriptions give them.
constexpr const char* kInterfacesXml = R"xml(<node>
<interface name="org.a11y.atspi.Accessible">
  <property name="Name" type="s" access="read"/>
  <property name="Description" type="s" access="read"/>
  <property name="Parent" type="(so)" access="read"/>
  <property name="ChildCount" type="i" access="read"/>
  <property name="Locale" type="s" access="read"/>
  <property name="AccessibleId" type="s" access="read"/>
  <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
  <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
  <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
  <method name="GetRole"><arg direction="out" type="u"/></method>
  <method name="GetRoleName"><arg direction="out" type="s"/></method>
  <method name="GetLocalizedRoleName"><arg direction="out" type="s"/></method>
  <method name="GetState"><arg direction="out" type="au"/></method>
  <method name="GetAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetApplication"><arg direction="out" type="(so)"/></method>
  <method name="GetInterfaces"><arg direction="out" type="as"/></method>
</interface>
<interface name="org.a11y.atspi.Application">
  <property name="ToolkitName" type="s" access="read"/>
  <property name="Version" type="s" access="read"/>
  <property name="ToolkitVersion" type="s" access="read"/>
  <property name="AtspiVersion" type="s" access="read"/>
  <property name="InterfaceVersion" type="u" access="read"/>
  <property name="Id" type="i" access="readwrite"/>
  <method name="GetLocale"><arg direction="in" type="u"/><arg direction="out" type="s"/></method>
  <method name="GetApplicationBusAddress"><arg direction="out" type="s"/></method>
</interface>
<interface name="org.a11y.atspi.Component">
  <method name="Contains"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <method name="GetAccessibleAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="(so)"/></method>
  <method name="GetExtents"><arg direction="in" type="u"/><arg direction="out" type="(iiii)"/></method>
  <method name="GetPosition"><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetSize"><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetLayer"><arg direction="out" type="u"/></method>
  <method name="GetMDIZOrder"><arg direction="out" type="n"/></method>
  <method name="GrabFocus"><arg direction="out" type="b"/></method>
  <method name="GetAlpha"><arg direction="out" type="d"/></method>
  <method name="ScrollTo"><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Action">
  <property name="NActions" type="i" access="read"/>
  <method name="GetDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetLocalizedName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetKeyBinding"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetActions"><arg direction="out" type="a(sss)"/></method>
  <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Text">
  <property name="CharacterCount" type="i" access="read"/>
  <property name="CaretOffset" type="i" access="read"/>
  <method name="GetStringAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="SetCaretOffset"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="GetTextBeforeOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAfterOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetCharacterAtOffset"><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributes"><arg direction="in" type="i"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributeRun"><arg direction="in" type="i"/><arg direction="in" type="b"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetDefaultAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetDefaultAttributeSet"><arg direction="out" type="a{ss}"/></method>
  <method name="GetCharacterExtents"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetRangeExtents"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetOffsetAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/></method>
  <method name="GetNSelections"><arg direction="out" type="i"/></method>
  <method name="GetSelection"><arg direction="in" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
</interface>
<interface name="org.a11y.atspi.Cache">
  <method name="GetItems"><arg direction="out" type="a((so)(so)(so)iiassusau)"/></method>
</interface>
</node>)xml";

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kApplication = "org.a11y.atspi.Application";
constexpr const char* kComponent = "org.a11y.atspi.Component";
constexpr const char* kAction = "org.a11y.atspi.Action";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kCache = "org.a11y.atspi.Cache";

const GVariantType* type(const char* signature) { return reinterpret_cast<const GVariantType*>(signature); }

// The root (the application) or an object of the tree.
struct Target {
  bool root = false;
  ImGuiID id = kFrameWidgetId;
};

std::optional<Target> target_of(std::string_view path) {
  const std::string_view prefix = kObjectRoot;
  if (!path.starts_with(prefix) || path.size() <= prefix.size() + 1 || path[prefix.size()] != '/') return std::nullopt;
  const std::string_view name = path.substr(prefix.size() + 1);
  if (name == "root") return Target{true, kFrameWidgetId};
  if (const auto id = atspi::parse_object_name(name)) return Target{false, *id};
  return std::nullopt;
}

// One run of the bridge thread: the session bus watch and, while wanted,
// the accessibility bus connection with the exported objects.
class Session {
 public:
  Session(const GioApi& g, std::shared_ptr<Shared> shared) : g_(g), shared_(std::move(shared)) {}

  void run() {
    GMainContext* context = g_.g_main_context_new();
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
    if (session_) g_.g_object_unref(session_);
    if (info_) g_.g_dbus_node_info_unref(info_);
    g_.g_main_loop_unref(loop_);
    g_.g_main_context_pop_thread_default(context);
    g_.g_main_context_unref(context);
  }

  // Called on the bridge thread when the GUI asks it to stop.
  void stop() {
    withdraw();
    g_.g_main_loop_quit(loop_);
  }

  // A new tree from the GUI thread.
  void take_update() {
    std::optional<AccessibleTree> tree;
    {
      std::lock_guard lock(shared_->mutex);
      tree.swap(shared_->pending);
      shared_->update_scheduled = false;
    }
    if (!tree || !bus_) return;
    atspi::TreeIndex next(std::move(*tree));
    const std::vector<atspi::Event> events = atspi::tree_events(index_, next);
    index_ = std::move(next);
    refresh_documents();
    for (const atspi::Event& event : events) emit(event);
  }

 private:
  // --- org.a11y.Status on the session bus -----------------------------------

  bool watch_status() {
    GError* error = nullptr;
    session_ = g_.g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!session_) {
      if (error) g_.g_error_free(error);
      return false;
    }
    // Losing the session bus ends the bridge, never the launcher.
    g_.g_dbus_connection_set_exit_on_close(session_, FALSE);
    status_watch_ = g_.g_dbus_connection_signal_subscribe(
        session_, kStatusBusName, "org.freedesktop.DBus.Properties", "PropertiesChanged", kStatusPath,
        "org.a11y.Status", G_DBUS_SIGNAL_FLAGS_NONE, &Session::on_status_changed, this, nullptr);
    GVariant* reply =
        g_.g_dbus_connection_call_sync(session_, kStatusBusName, kStatusPath, "org.freedesktop.DBus.Properties",
                                       "GetAll", g_.g_variant_new("(s)", "org.a11y.Status"), type("(a{sv})"),
                                       G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &error);
    if (error) g_.g_error_free(error);
    if (reply) {
      GVariant* properties = g_.g_variant_get_child_value(reply, 0);
      apply_status(properties);
      g_.g_variant_unref(properties);
      g_.g_variant_unref(reply);
    }
    return true;
  }

  void apply_status(GVariant* properties) {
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

  static void on_status_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                GVariant* parameters, gpointer self) {
    auto& session = *static_cast<Session*>(self);
    if (!session.g_.g_variant_is_of_type(parameters, type("(sa{sv}as)"))) return;
    GVariant* changed = session.g_.g_variant_get_child_value(parameters, 1);
    session.apply_status(changed);
    session.g_.g_variant_unref(changed);
  }

  // --- The accessibility bus --------------------------------------------------

  void export_tree() {
    if (bus_) return;
    GError* error = nullptr;
    GVariant* reply =
        g_.g_dbus_connection_call_sync(session_, kStatusBusName, kStatusPath, "org.a11y.Bus", "GetAddress", nullptr,
                                       type("(s)"), G_DBUS_CALL_FLAGS_NONE, kBusTimeoutMs, nullptr, &error);
    if (!reply) {
      if (error) g_.g_error_free(error);
      return;
    }
    const char* address = nullptr;
    g_.g_variant_get(reply, "(&s)", &address);
    if (address && *address)
      bus_ = g_.g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
    g_.g_variant_unref(reply);
    if (!bus_) {
      if (error) g_.g_error_free(error);
      return;
    }
    g_.g_dbus_connection_set_exit_on_close(bus_, FALSE);
    unique_name_ = g_.g_dbus_connection_get_unique_name(bus_);

    if (!info_) info_ = g_.g_dbus_node_info_new_for_xml(kInterfacesXml, nullptr);
    static const GDBusSubtreeVTable kSubtree{&Session::enumerate, &Session::introspect, &Session::dispatch, {}};
    subtree_ = g_.g_dbus_connection_register_subtree(
        bus_, kObjectRoot, &kSubtree, G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES, this, nullptr, nullptr);
    cache_ =
        g_.g_dbus_connection_register_object(bus_, kCachePath, interface(kCache), &kVtable, this, nullptr, nullptr);
    // A registry that starts again (or late) is embedded with again.
    registry_watch_ = g_.g_dbus_connection_signal_subscribe(
        bus_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        kRegistryName, G_DBUS_SIGNAL_FLAGS_NONE, &Session::on_registry_owner, this, nullptr);
    embed();
    // The GUI describes its next frame for the reader: wake it for one.
    ++shared_->exports;
    shared_->live = true;
    wake_gui();
  }

  void withdraw() {
    shared_->live = false;
    if (!bus_) return;
    if (subtree_) g_.g_dbus_connection_unregister_subtree(bus_, subtree_);
    if (cache_) g_.g_dbus_connection_unregister_object(bus_, cache_);
    if (registry_watch_) g_.g_dbus_connection_signal_unsubscribe(bus_, registry_watch_);
    subtree_ = cache_ = registry_watch_ = 0;
    g_.g_dbus_connection_close(bus_, nullptr, nullptr, nullptr);
    g_.g_object_unref(bus_);
    bus_ = nullptr;
    desktop_name_.clear();
    embedding_ = false;
    index_ = atspi::TreeIndex();
    documents_.clear();
  }

  void embed() {
    if (embedding_) return;
    embedding_ = true;
    g_.g_dbus_connection_call(bus_, kRegistryName, kRootPath, "org.a11y.atspi.Socket", "Embed",
                              g_.g_variant_new("((so))", unique_name_.c_str(), kRootPath), type("((so))"),
                              G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &Session::on_embedded, this);
  }

  static void on_embedded(GObject* source, GAsyncResult* result, gpointer self) {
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
    if (reinterpret_cast<GDBusConnection*>(source) == session.bus_) {
      const char* name = nullptr;
      const char* path = nullptr;
      g.g_variant_get(reply, "((&s&o))", &name, &path);
      session.desktop_name_ = name;
      session.desktop_path_ = path;
    }
    g.g_variant_unref(reply);
  }

  static void on_registry_owner(GDBusConnection*, const char*, const char*, const char*, const char*,
                                GVariant* parameters, gpointer self) {
    auto& session = *static_cast<Session*>(self);
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    session.g_.g_variant_get(parameters, "(&s&s&s)", &name, &old_owner, &new_owner);
    // A registry that is not the one embedded with (a new one, or the first
    // one started by the Embed call itself, whose answer is on its way).
    if (session.bus_ && new_owner && *new_owner && session.desktop_name_ != new_owner) session.embed();
  }

  // --- Objects and events --------------------------------------------------------

  GVariant* reference(ImGuiID id) const {
    const std::string path = std::string(kObjectRoot) + "/" + atspi::object_name(id);
    return g_.g_variant_new("(so)", unique_name_.c_str(), path.c_str());
  }
  GVariant* root_reference() const { return g_.g_variant_new("(so)", unique_name_.c_str(), kRootPath); }
  GVariant* parent_reference(const Target& target) const {
    if (!target.root) return target.id == kFrameWidgetId ? root_reference() : reference(index_.parent(target.id));
    if (desktop_name_.empty()) return g_.g_variant_new("(so)", "", kNullPath);
    return g_.g_variant_new("(so)", desktop_name_.c_str(), desktop_path_.c_str());
  }

  void emit(const atspi::Event& event) {
    GVariant* value = nullptr;
    switch (event.value) {
      case atspi::Event::Value::Int: value = g_.g_variant_new_int32(0); break;
      case atspi::Event::Value::Text: value = g_.g_variant_new_string(event.text.c_str()); break;
      case atspi::Event::Value::Object: value = reference(event.object); break;
    }
    const std::string path = std::string(kObjectRoot) + "/" + atspi::object_name(event.id);
    const std::string interface_name = "org.a11y.atspi.Event." + event.kind;
    g_.g_dbus_connection_emit_signal(
        bus_, nullptr, path.c_str(), interface_name.c_str(), event.member.c_str(),
        g_.g_variant_new("(siiva{sv})", event.detail.c_str(), event.detail1, event.detail2, value, nullptr), nullptr);
  }

  void request(AccessibleRequest::Kind kind, ImGuiID id) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->requests.push_back({kind, id});
    }
    wake_gui();
  }

  void wake_gui() {
    const std::uint64_t one = 1;
    if (shared_->wake_fd >= 0) [[maybe_unused]]
      auto written = write(shared_->wake_fd, &one, sizeof one);
  }

  // Documents of the Text nodes, kept while their text stays the same.
  struct Document {
    atspi::TextDocument text;
    int caret = 0;
    bool read_to_end = false;
  };
  void refresh_documents() {
    std::unordered_map<ImGuiID, Document> kept;
    for (const WidgetDescription& w : index_.tree().widgets) {
      if (w.role != Role::Document) continue;
      auto old = documents_.find(w.id);
      if (old != documents_.end() && old->second.text.text() == w.text) {
        kept.emplace(w.id, std::move(old->second));
      } else {
        kept.emplace(w.id, Document{atspi::TextDocument(w.text), 0, false});
      }
    }
    documents_ = std::move(kept);
  }
  Document* document(ImGuiID id) {
    const auto found = documents_.find(id);
    return found == documents_.end() ? nullptr : &found->second;
  }
  // Reading (or the caret) reached the document's end: it counts as
  // scrolled to its end, once per text.
  void reached(ImGuiID id, Document& doc, int end) {
    if (doc.read_to_end || doc.text.character_count() == 0 || end < doc.text.character_count()) return;
    doc.read_to_end = true;
    request(AccessibleRequest::Kind::ReadToEnd, id);
  }

  bool exists(const Target& target) const { return target.root || index_.widget(target.id) != nullptr; }

  std::vector<const char*> interfaces_of(const Target& target) const {
    if (target.root) return {kAccessible, kApplication};
    std::vector<const char*> names{kAccessible, kComponent};
    if (const WidgetDescription* w = index_.widget(target.id)) {
      if (w->clickable) names.push_back(kAction);
      if (w->role == Role::Document) names.push_back(kText);
    }
    return names;
  }

  GDBusInterfaceInfo* interface(const char* name) const { return g_.g_dbus_node_info_lookup_interface(info_, name); }

  // --- Answers -------------------------------------------------------------------

  std::string name_of(const Target& t) const {
    if (t.root) return index_.frame().name;
    const WidgetDescription* w = index_.widget(t.id);
    return w ? w->name : std::string();
  }

  GVariant* property(const Target& t, std::string_view interface_name, std::string_view name) {
    const WidgetDescription* node = t.root ? nullptr : index_.widget(t.id);
    if (interface_name == kAccessible) {
      if (name == "Name") return g_.g_variant_new_string(name_of(t).c_str());
      if (name == "Description") return g_.g_variant_new_string("");
      if (name == "Parent") return parent_reference(t);
      if (name == "ChildCount")
        return g_.g_variant_new_int32(t.root ? 1 : static_cast<int>(index_.children(t.id).size()));
      if (name == "Locale") return g_.g_variant_new_string(index_.tree().locale.c_str());
      if (name == "AccessibleId") return g_.g_variant_new_string(t.root ? "root" : atspi::object_name(t.id).c_str());
    } else if (interface_name == kApplication) {
      if (name == "ToolkitName") return g_.g_variant_new_string(kToolkitName);
      if (name == "Version" || name == "ToolkitVersion") return g_.g_variant_new_string(kToolkitVersion);
      if (name == "AtspiVersion") return g_.g_variant_new_string("2.1");
      if (name == "InterfaceVersion") return g_.g_variant_new("u", 1u);
      if (name == "Id") return g_.g_variant_new_int32(application_id_);
    } else if (interface_name == kAction) {
      if (name == "NActions") return g_.g_variant_new_int32(node && node->clickable ? 1 : 0);
    } else if (interface_name == kText) {
      Document* doc = document(t.id);
      if (name == "CharacterCount") return g_.g_variant_new_int32(doc ? doc->text.character_count() : 0);
      if (name == "CaretOffset") return g_.g_variant_new_int32(doc ? doc->caret : 0);
    }
    return nullptr;
  }

  GVariant* text_range(const atspi::TextDocument& text, atspi::TextDocument::Range range) const {
    return g_.g_variant_new("(sii)", text.slice(range.start, range.end).c_str(), range.start, range.end);
  }

  GVariant* empty_attributes(int start, int end) const { return g_.g_variant_new("(a{ss}ii)", nullptr, start, end); }

  // The reply to a method call, or null for an unknown member.
  GVariant* answer(const Target& t, std::string_view iface, std::string_view method, GVariant* in) {
    const WidgetDescription* node = t.root ? nullptr : index_.widget(t.id);
    if (iface == kAccessible) {
      const std::vector<ImGuiID> none;
      const std::vector<ImGuiID>& kids = t.root ? none : index_.children(t.id);
      if (method == "GetChildAtIndex") {
        gint32 i = 0;
        g_.g_variant_get(in, "(i)", &i);
        if (t.root)
          return i == 0 ? g_.g_variant_new("(@(so))", reference(kFrameWidgetId))
                        : g_.g_variant_new("((so))", "", kNullPath);
        if (i < 0 || static_cast<std::size_t>(i) >= kids.size()) return g_.g_variant_new("((so))", "", kNullPath);
        GVariant* child = reference(kids[static_cast<std::size_t>(i)]);
        return g_.g_variant_new("(@(so))", child);
      }
      if (method == "GetChildren") {
        GVariantBuilder builder;
        g_.g_variant_builder_init(&builder, type("a(so)"));
        if (t.root) g_.g_variant_builder_add(&builder, "@(so)", reference(kFrameWidgetId));
        for (ImGuiID child : kids) g_.g_variant_builder_add(&builder, "@(so)", reference(child));
        return g_.g_variant_new("(@a(so))", g_.g_variant_builder_end(&builder));
      }
      if (method == "GetIndexInParent") return g_.g_variant_new("(i)", t.root ? -1 : index_.index_in_parent(t.id));
      if (method == "GetRelationSet") return g_.g_variant_new("(@a(ua(so)))", g_.g_variant_new("a(ua(so))", nullptr));
      const std::uint32_t role = node ? atspi::role_number(*node) : atspi::kRoleApplication;
      if (method == "GetRole") return g_.g_variant_new("(u)", role);
      if (method == "GetRoleName" || method == "GetLocalizedRoleName")
        return g_.g_variant_new("(s)", std::string(atspi::role_name(role)).c_str());
      if (method == "GetState") {
        atspi::StateWords words{};
        if (node) words = atspi::state_words(*node, index_.tree().placement.active);
        GVariantBuilder builder;
        g_.g_variant_builder_init(&builder, type("au"));
        for (std::uint32_t word : words) g_.g_variant_builder_add(&builder, "u", word);
        return g_.g_variant_new("(@au)", g_.g_variant_builder_end(&builder));
      }
      if (method == "GetAttributes") return g_.g_variant_new("(@a{ss})", g_.g_variant_new("a{ss}", nullptr));
      if (method == "GetApplication") return g_.g_variant_new("(@(so))", root_reference());
      if (method == "GetInterfaces") {
        GVariantBuilder builder;
        g_.g_variant_builder_init(&builder, type("as"));
        for (const char* name : interfaces_of(t)) g_.g_variant_builder_add(&builder, "s", name);
        return g_.g_variant_new("(@as)", g_.g_variant_builder_end(&builder));
      }
    } else if (iface == kApplication) {
      if (method == "GetLocale") return g_.g_variant_new("(s)", index_.tree().locale.c_str());
      if (method == "GetApplicationBusAddress") return g_.g_variant_new("(s)", "");
    } else if (iface == kComponent) {
      if (method == "GetExtents") {
        guint32 coords = 0;
        g_.g_variant_get(in, "(u)", &coords);
        const auto box = index_.extents(t.id, coords);
        return g_.g_variant_new("((iiii))", box[0], box[1], box[2], box[3]);
      }
      if (method == "GetPosition") {
        guint32 coords = 0;
        g_.g_variant_get(in, "(u)", &coords);
        const auto box = index_.extents(t.id, coords);
        return g_.g_variant_new("(ii)", box[0], box[1]);
      }
      if (method == "GetSize") {
        const auto box = index_.extents(t.id, 1);
        return g_.g_variant_new("(ii)", box[2], box[3]);
      }
      if (method == "Contains" || method == "GetAccessibleAtPoint") {
        gint32 x = 0, y = 0;
        guint32 coords = 0;
        g_.g_variant_get(in, "(iiu)", &x, &y, &coords);
        if (method == "Contains") {
          const auto box = index_.extents(t.id, coords);
          return g_.g_variant_new("(b)", x >= box[0] && y >= box[1] && x < box[0] + box[2] && y < box[1] + box[3]);
        }
        const auto hit = index_.widget_at(x, y, coords);
        if (!hit) return g_.g_variant_new("((so))", "", kNullPath);
        return g_.g_variant_new("(@(so))", reference(*hit));
      }
      if (method == "GetLayer") return g_.g_variant_new("(u)", t.id == kFrameWidgetId ? 7u : 3u);
      if (method == "GetMDIZOrder") return g_.g_variant_new("(n)", static_cast<gint16>(0));
      if (method == "GrabFocus") {
        const bool focusable = node && (node->states & widget_state::kFocusable);
        if (focusable) request(AccessibleRequest::Kind::Focus, t.id);
        return g_.g_variant_new("(b)", focusable);
      }
      if (method == "ScrollTo") return g_.g_variant_new("(b)", FALSE);
      if (method == "GetAlpha") return g_.g_variant_new("(d)", 1.0);
    } else if (iface == kAction) {
      const bool has = node && node->clickable;
      gint32 i = 0;
      if (method == "GetActions") {
        GVariantBuilder builder;
        g_.g_variant_builder_init(&builder, type("a(sss)"));
        if (has) g_.g_variant_builder_add(&builder, "(sss)", "click", "", "");
        return g_.g_variant_new("(@a(sss))", g_.g_variant_builder_end(&builder));
      }
      g_.g_variant_get(in, "(i)", &i);
      const bool valid = has && i == 0;
      if (method == "GetName" || method == "GetLocalizedName") return g_.g_variant_new("(s)", valid ? "click" : "");
      if (method == "GetDescription" || method == "GetKeyBinding") return g_.g_variant_new("(s)", "");
      if (method == "DoAction") {
        // Like a pointer click, an insensitive control does nothing.
        const bool done = valid && (node->states & widget_state::kEnabled);
        if (done) request(AccessibleRequest::Kind::Click, t.id);
        return g_.g_variant_new("(b)", done);
      }
    } else if (iface == kText) {
      Document* doc = document(t.id);
      static const atspi::TextDocument kEmpty;
      const atspi::TextDocument& text = doc ? doc->text : kEmpty;
      const int count = text.character_count();
      if (method == "GetText") {
        gint32 start = 0, end = 0;
        g_.g_variant_get(in, "(ii)", &start, &end);
        // A piece read from within the text up to its end; the whole text
        // fetched at once is not reading.
        if (doc && start > 0 && (end < 0 || end >= count)) reached(t.id, *doc, count);
        return g_.g_variant_new("(s)", text.slice(start, end).c_str());
      }
      if (method == "SetCaretOffset") {
        gint32 offset = 0;
        g_.g_variant_get(in, "(i)", &offset);
        if (!doc || offset < 0 || offset > count) return g_.g_variant_new("(b)", FALSE);
        doc->caret = offset;
        emit({t.id, "Object", "TextCaretMoved", "", offset, 0, atspi::Event::Value::Int, {}, 0});
        reached(t.id, *doc, offset + 1);
        return g_.g_variant_new("(b)", TRUE);
      }
      if (method == "GetStringAtOffset" || method == "GetTextAtOffset" || method == "GetTextBeforeOffset" ||
          method == "GetTextAfterOffset") {
        gint32 offset = 0;
        guint32 kind = 0;
        g_.g_variant_get(in, "(iu)", &offset, &kind);
        const std::uint32_t granularity = method == "GetStringAtOffset" ? kind : atspi::granularity_of_boundary(kind);
        if (offset < 0 || (offset >= count && method != "GetTextBeforeOffset"))
          return g_.g_variant_new("(sii)", "", count, count);
        auto range = text.segment_at(offset, granularity);
        if (method == "GetTextBeforeOffset")
          range = range.start > 0 ? text.segment_at(range.start - 1, granularity) : atspi::TextDocument::Range{0, 0};
        if (method == "GetTextAfterOffset")
          range =
              range.end < count ? text.segment_at(range.end, granularity) : atspi::TextDocument::Range{count, count};
        if (doc) reached(t.id, *doc, range.end);
        return text_range(text, range);
      }
      if (method == "GetCharacterAtOffset") {
        gint32 offset = 0;
        g_.g_variant_get(in, "(i)", &offset);
        const std::string c = text.slice(offset, offset + 1);
        // The code point of one UTF-8 sequence (the text is valid UTF-8).
        gunichar code = c.empty() ? 0 : static_cast<unsigned char>(c[0]);
        if (c.size() > 1) code &= 0x3Fu >> (c.size() - 1);
        for (std::size_t k = 1; k < c.size(); ++k) code = (code << 6) | (static_cast<unsigned char>(c[k]) & 0x3Fu);
        return g_.g_variant_new("(i)", static_cast<gint32>(code));
      }
      if (method == "GetAttributes") return empty_attributes(0, count);
      if (method == "GetAttributeRun") return empty_attributes(0, count);
      if (method == "GetDefaultAttributes" || method == "GetDefaultAttributeSet")
        return g_.g_variant_new("(@a{ss})", g_.g_variant_new("a{ss}", nullptr));
      if (method == "GetCharacterExtents" || method == "GetRangeExtents") {
        guint32 coords = 0;
        if (method == "GetCharacterExtents") {
          gint32 offset = 0;
          g_.g_variant_get(in, "(iu)", &offset, &coords);
        } else {
          gint32 start = 0, end = 0;
          g_.g_variant_get(in, "(iiu)", &start, &end, &coords);
        }
        const auto box = index_.extents(t.id, coords);
        return g_.g_variant_new("(iiii)", box[0], box[1], box[2], box[3]);
      }
      if (method == "GetOffsetAtPoint") return g_.g_variant_new("(i)", -1);
      if (method == "GetNSelections") return g_.g_variant_new("(i)", 0);
      if (method == "GetSelection") return g_.g_variant_new("(ii)", 0, 0);
    } else if (iface == kCache) {
      // No cache is offered: clients ask each object, always up to date.
      if (method == "GetItems")
        return g_.g_variant_new("(@a((so)(so)(so)iiassusau))", g_.g_variant_new("a((so)(so)(so)iiassusau)", nullptr));
    }
    return nullptr;
  }

  // --- GDBus callbacks (all on the bridge thread) ---------------------------------

  static void method_call(GDBusConnection*, const char*, const char* path, const char* iface, const char* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto& session = *static_cast<Session*>(self);
    const GioApi& g = session.g_;
    Target target{};
    if (std::string_view(iface) != kCache) {
      const auto found = target_of(path);
      if (!found || !session.exists(*found)) {
        g.g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownObject",
                                                     "This object is no longer shown");
        return;
      }
      target = *found;
    }
    if (GVariant* reply = session.answer(target, iface, method, parameters)) {
      g.g_dbus_method_invocation_return_value(invocation, reply);
    } else {
      g.g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    }
  }

  static GVariant* get_property(GDBusConnection*, const char*, const char* path, const char* iface, const char* name,
                                GError**, gpointer self) {
    auto& session = *static_cast<Session*>(self);
    const auto target = target_of(path);
    if (!target || !session.exists(*target)) return nullptr;
    return session.property(*target, iface, name);
  }

  static gboolean set_property(GDBusConnection*, const char*, const char* path, const char* iface, const char* name,
                               GVariant* value, GError**, gpointer self) {
    auto& session = *static_cast<Session*>(self);
    const auto target = target_of(path);
    // The registry numbers the application through Id.
    if (!target || !target->root || std::string_view(iface) != kApplication || std::string_view(name) != "Id")
      return FALSE;
    session.application_id_ = session.g_.g_variant_get_int32(value);
    return TRUE;
  }

  static gchar** enumerate(GDBusConnection*, const char*, const char*, gpointer self) {
    auto& session = *static_cast<Session*>(self);
    const GioApi& g = session.g_;
    std::vector<std::string> names{"root"};
    for (const WidgetDescription& w : session.index_.tree().widgets)
      if (session.index_.widget(w.id) == &w) names.push_back(atspi::object_name(w.id));
    auto** list = static_cast<gchar**>(g.g_malloc0((names.size() + 1) * sizeof(gchar*)));
    for (std::size_t i = 0; i < names.size(); ++i) list[i] = g.g_strdup(names[i].c_str());
    return list;
  }

  static GDBusInterfaceInfo** introspect(GDBusConnection*, const char*, const char*, const char* node, gpointer self) {
    auto& session = *static_cast<Session*>(self);
    const GioApi& g = session.g_;
    // GDBus hands the registered path or the object's own, depending on the
    // call; the node's name is the same in both.
    if (!node) return nullptr;
    const auto target = target_of(std::string(kObjectRoot) + "/" + node);
    if (!target || !session.exists(*target)) return nullptr;
    const std::vector<const char*> names = session.interfaces_of(*target);
    auto** list = static_cast<GDBusInterfaceInfo**>(g.g_malloc0((names.size() + 1) * sizeof(GDBusInterfaceInfo*)));
    for (std::size_t i = 0; i < names.size(); ++i) list[i] = g.g_dbus_interface_info_ref(session.interface(names[i]));
    return list;
  }

  static const GDBusInterfaceVTable* dispatch(GDBusConnection*, const char*, const char*, const char*, const char*,
                                              gpointer* out_user_data, gpointer self) {
    *out_user_data = self;
    return &kVtable;
  }

  static constexpr GDBusInterfaceVTable kVtable{
      &Session::method_call, &Session::get_property, &Session::set_property, {}};

  const GioApi& g_;
  std::shared_ptr<Shared> shared_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* session_ = nullptr;
  unsigned status_watch_ = 0;
  bool is_enabled_ = false;
  bool screen_reader_ = false;
  GDBusNodeInfo* info_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::string unique_name_;
  unsigned subtree_ = 0, cache_ = 0, registry_watch_ = 0;
  std::string desktop_name_, desktop_path_;
  bool embedding_ = false;
  int application_id_ = 0;
  atspi::TreeIndex index_;
  std::unordered_map<ImGuiID, Document> documents_;
};

gboolean run_update(gpointer session) {
  static_cast<Session*>(session)->take_update();
  return G_SOURCE_REMOVE;
}

gboolean run_stop(gpointer session) {
  static_cast<Session*>(session)->stop();
  return G_SOURCE_REMOVE;
}

}  // namespace

AccessibilityBridge::AccessibilityBridge() : shared_(std::make_shared<Shared>()) {}

AccessibilityBridge::~AccessibilityBridge() {
  const GioApi* g = started_ ? load_gio() : nullptr;
  std::lock_guard lock(shared_->mutex);
  shared_->stopping = true;
  shared_->live = false;
  if (g && shared_->context && shared_->session)
    g->g_main_context_invoke_full(shared_->context, G_PRIORITY_HIGH, &run_stop, shared_->session, nullptr);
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
      Session(*g, shared).run();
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
    g->g_main_context_invoke_full(shared_->context, G_PRIORITY_DEFAULT, &run_update, shared_->session, nullptr);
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
