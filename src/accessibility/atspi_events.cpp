// Events: what changed in the window, told to every reader listening on the
// accessibility bus.
#include <string>

#include "accessibility/atspi_objects.h"

namespace orvane::atspi {

void Objects::emit(const Event& event) {
  GVariant* value = nullptr;
  switch (event.value) {
    case Event::Value::Int: value = g.g_variant_new_int32(0); break;
    case Event::Value::Text: value = g.g_variant_new_string(event.text.c_str()); break;
    case Event::Value::Object: value = reference(event.object); break;
  }
  const std::string interface_name = "org.a11y.atspi.Event." + event.kind;
  g.g_dbus_connection_emit_signal(
      bus, nullptr, path(event.id).c_str(), interface_name.c_str(), event.member.c_str(),
      g.g_variant_new("(siiva{sv})", event.detail.c_str(), event.detail1, event.detail2, value, nullptr), nullptr);
}

}  // namespace orvane::atspi
