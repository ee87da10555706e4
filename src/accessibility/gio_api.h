#pragma once
// The part of GLib and GIO the accessibility bridge calls, opened at run
// time: the launcher links neither, and without them it has no bridge.
// GLib's headers give the types; every call goes through these pointers.
#include <gio/gio.h>

namespace orvane {

struct GioApi {
// clang-format off
#define ORVANE_GIO_FUNCTIONS(X)                                                                             \
  X(g_free) X(g_malloc0) X(g_strdup) X(g_error_free) X(g_main_context_new) X(g_main_context_unref)          \
  X(g_main_context_ref) X(g_utf8_get_char) X(g_unichar_to_utf8) X(g_object_ref) X(g_error_matches) X(g_io_error_quark)\
  X(g_main_context_push_thread_default) X(g_main_context_pop_thread_default) X(g_main_context_invoke_full)  \
  X(g_main_loop_new) X(g_main_loop_unref) X(g_main_loop_run) X(g_main_loop_quit) X(g_variant_new)           \
  X(g_variant_get) X(g_variant_new_string) X(g_variant_new_int32) X(g_variant_get_int32)                    \
  X(g_variant_get_boolean) X(g_variant_unref) X(g_variant_builder_init) X(g_variant_builder_add)            \
  X(g_variant_builder_end) X(g_variant_get_child_value) X(g_variant_lookup_value) X(g_variant_is_of_type)   \
  X(g_object_unref) X(g_bus_get_sync) X(g_dbus_connection_new_for_address_sync)                             \
  X(g_dbus_connection_set_exit_on_close) X(g_dbus_connection_get_unique_name) X(g_dbus_connection_call)     \
  X(g_dbus_connection_call_finish) X(g_dbus_connection_call_sync) X(g_dbus_connection_signal_subscribe)     \
  X(g_dbus_connection_signal_unsubscribe) X(g_dbus_connection_register_subtree)                             \
  X(g_dbus_connection_unregister_subtree) X(g_dbus_connection_register_object)                              \
  X(g_dbus_connection_unregister_object) X(g_dbus_connection_emit_signal) X(g_dbus_connection_close)        \
  X(g_dbus_node_info_new_for_xml) X(g_dbus_node_info_unref) X(g_dbus_node_info_lookup_interface)            \
  X(g_dbus_interface_info_ref) X(g_dbus_method_invocation_return_value)                                     \
  X(g_dbus_method_invocation_return_dbus_error) X(g_signal_connect_data) X(g_signal_handler_disconnect)        \
  X(g_timeout_source_new) X(g_source_set_callback) X(g_source_attach) X(g_source_destroy) X(g_source_unref)  \
  X(g_idle_source_new) X(g_source_set_priority) X(g_main_context_iteration)                \
  X(g_set_error_literal) X(g_dbus_error_quark)
// clang-format on
// (A member's name cannot be put in parentheses.)
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ORVANE_GIO_MEMBER(name) decltype(&::name) name = nullptr;
  ORVANE_GIO_FUNCTIONS(ORVANE_GIO_MEMBER)
#undef ORVANE_GIO_MEMBER
};

// The functions, loaded once; null when GLib or GIO is missing. Thread-safe.
const GioApi* load_gio();

}  // namespace orvane
