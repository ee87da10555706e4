// org.a11y.atspi.Application: the root object, the launcher as a whole.
#include <imgui.h>

#include "accessibility/atspi_objects.h"

namespace orvane::atspi {
namespace {

constexpr const char* kToolkitName = "Dear ImGui";
// The version reported is the IMGUI_VERSION string of the headers this program is built with.
constexpr const char* kToolkitVersion = IMGUI_VERSION;  // the Dear ImGui this program is built with

// These answers do not depend on the object asked; only the root carries this interface.
GVariant* property(Objects& o, const Target& /*t*/, std::string_view name) {
  const GioApi& g = o.g;
  if (name == "ToolkitName") return g.g_variant_new_string(kToolkitName);
  if (name == "Version" || name == "ToolkitVersion") return g.g_variant_new_string(kToolkitVersion);
  if (name == "AtspiVersion") return g.g_variant_new_string("2.1");
  // InterfaceVersion is a plain "u" value and Id an int32, as the XML declares them.
  if (name == "InterfaceVersion") return g.g_variant_new("u", 1u);
  // Id answers with o.application_id.
  if (name == "Id") return g.g_variant_new_int32(o.application_id);
  return nullptr;
}

GVariant* method(Objects& o, const Target& /*t*/, std::string_view method, GVariant* /*in*/) {
  const GioApi& g = o.g;
  // The "u" argument the XML declares for GetLocale is ignored; the answer is always the shown
  // language's locale from the last tree.
  if (method == "GetLocale") return g.g_variant_new("(s)", o.index.tree().locale.c_str());
  // An empty bus address is returned.
  if (method == "GetApplicationBusAddress") return g.g_variant_new("(s)", "");
  return nullptr;
}

}  // namespace

// Binds the Application interface's name and XML to the two handlers above.
const Interface kApplication{"org.a11y.atspi.Application", R"xml(<interface name="org.a11y.atspi.Application">
  <property name="ToolkitName" type="s" access="read"/>
  <property name="Version" type="s" access="read"/>
  <property name="ToolkitVersion" type="s" access="read"/>
  <property name="AtspiVersion" type="s" access="read"/>
  <property name="InterfaceVersion" type="u" access="read"/>
  <property name="Id" type="i" access="readwrite"/>
  <method name="GetLocale"><arg direction="in" type="u"/><arg direction="out" type="s"/></method>
  <method name="GetApplicationBusAddress"><arg direction="out" type="s"/></method>
</interface>)xml",
                             &property, &method};

}  // namespace orvane::atspi
