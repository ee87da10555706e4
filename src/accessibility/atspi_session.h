#pragma once
// One run of the bridge thread: the session bus watch (org.a11y.Status) and,
// while an assistive technology wants the tree, the accessibility bus
// connection with the exported objects, embedded with the registry.
#include <memory>

#include "accessibility/atspi_objects.h"
#include "accessibility/atspi_shared.h"
#include "accessibility/gio_api.h"

namespace orvane::atspi {

class Session {
 public:
  Session(const GioApi& g, std::shared_ptr<Shared> shared);

  // Runs the thread's loop until stop(); returns at once when the bridge
  // is ended before it starts, or without a session bus.
  void run();
  // Called on the bridge thread when the GUI asks it to stop.
  void stop();
  // A new tree from the GUI thread.
  void take_update();

 private:
  // org.a11y.Status on the session bus.
  bool watch_status();
  void ask_status();
  void apply_status(GVariant* properties);
  static void on_status_changed(GDBusConnection*, const char*, const char*, const char*, const char*,
                                GVariant* parameters, gpointer self);
  static void on_status_owner(GDBusConnection*, const char*, const char*, const char*, const char*,
                              GVariant* parameters, gpointer self);

  // The accessibility bus.
  void export_tree();
  void withdraw();
  void embed();
  static void on_embedded(GObject* source, GAsyncResult* result, gpointer self);
  static void on_registry_owner(GDBusConnection*, const char*, const char*, const char*, const char*,
                                GVariant* parameters, gpointer self);
  static void on_bus_closed(GDBusConnection* bus, gboolean remote_peer_vanished, GError* error, gpointer self);
  // Joins the accessibility bus again after losing it, while still wanted.
  void rejoin();

  // GDBus's calls into the exported objects.
  static void method_call(GDBusConnection*, const char*, const char* path, const char* iface, const char* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* get_property(GDBusConnection*, const char*, const char* path, const char* iface, const char* name,
                                GError**, gpointer self);
  static gboolean set_property(GDBusConnection*, const char*, const char* path, const char* iface, const char* name,
                               GVariant* value, GError**, gpointer self);
  static gchar** enumerate(GDBusConnection*, const char*, const char*, gpointer self);
  static GDBusInterfaceInfo** introspect(GDBusConnection*, const char*, const char*, const char* node, gpointer self);
  static const GDBusInterfaceVTable* dispatch(GDBusConnection*, const char*, const char*, const char*, const char*,
                                              gpointer* out_user_data, gpointer self);
  static constexpr GDBusInterfaceVTable kVtable{
      &Session::method_call, &Session::get_property, &Session::set_property, {}};

  GDBusInterfaceInfo* interface_info(const char* name) const;

  const GioApi& g_;
  std::shared_ptr<Shared> shared_;
  Objects objects_;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* session_ = nullptr;
  unsigned status_watch_ = 0, status_owner_watch_ = 0;
  bool is_enabled_ = false;
  bool screen_reader_ = false;
  GDBusNodeInfo* info_ = nullptr;
  unsigned subtree_ = 0, cache_ = 0, registry_watch_ = 0;
  bool embedding_ = false;
  bool embedded_once_ = false;  // the first tree came, and the registry was asked to embed
  unsigned long closed_handler_ = 0;
  int rejoin_attempts_ = 0;
  GMainContext* context_ = nullptr;
};

// The bridge thread's sources, queued from the GUI thread.
gboolean run_update(gpointer session);
gboolean run_stop(gpointer session);

}  // namespace orvane::atspi
