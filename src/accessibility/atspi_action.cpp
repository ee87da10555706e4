// org.a11y.atspi.Action: the click of a control that takes one.
#include "accessibility/atspi_objects.h"

namespace orvane::atspi {
namespace {

// Only a widget the index holds that is marked clickable has an action. The root and unknown ids
// have none.
bool has_action(const Objects& o, const Target& t) {
  const WidgetDescription* node = t.root ? nullptr : o.index.widget(t.id);
  return node && node->clickable;
}

GVariant* property(Objects& o, const Target& t, std::string_view name) {
  // A widget has at most one action, so the count is 1 or 0.
  if (name == "NActions") return o.g.g_variant_new_int32(has_action(o, t) ? 1 : 0);
  return nullptr;
}

GVariant* method(Objects& o, const Target& t, std::string_view method, GVariant* in) {
  const GioApi& g = o.g;
  const WidgetDescription* node = t.root ? nullptr : o.index.widget(t.id);
  const bool has = has_action(o, t);
  gint32 i = 0;
  // GetActions takes no argument, so it is answered before the "(i)" argument the other methods
  // carry is read.
  if (method == "GetActions") {
    GVariantBuilder builder;
    g.g_variant_builder_init(&builder, type("a(sss)"));
    if (has) g.g_variant_builder_add(&builder, "(sss)", "click", "", "");
    return g.g_variant_new("(@a(sss))", g.g_variant_builder_end(&builder));
  }
  g.g_variant_get(in, "(i)", &i);
  // Only action index 0 exists, and only on a widget that has an action.
  const bool valid = has && i == 0;
  // The valid action is named "click"; any other index gets an empty name.
  if (method == "GetName" || method == "GetLocalizedName") return g.g_variant_new("(s)", valid ? "click" : "");
  // No description or key binding is offered for the action.
  if (method == "GetDescription" || method == "GetKeyBinding") return g.g_variant_new("(s)", "");
  if (method == "DoAction") {
    // Like a pointer click, an insensitive control does nothing.
    const bool done = valid && (node->states & widget_state::kEnabled);
    // The click is not done here: it is queued as a request that the frame routine carries out on
    // the next frame. The reply says whether it was queued.
    if (done) o.request(AccessibleRequest::Kind::Click, t.id);
    return g.g_variant_new("(b)", done);
  }
  // A method not handled here gives nullptr.
  return nullptr;
}

}  // namespace

// Binds the Action interface's name and XML to the two handlers above.
const Interface kAction{"org.a11y.atspi.Action", R"xml(<interface name="org.a11y.atspi.Action">
  <property name="NActions" type="i" access="read"/>
  <method name="GetDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetLocalizedName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetKeyBinding"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetActions"><arg direction="out" type="a(sss)"/></method>
  <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>)xml",
                        &property, &method};

}  // namespace orvane::atspi
