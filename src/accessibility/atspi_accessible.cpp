// org.a11y.atspi.Accessible: every object's name, role, states, parent and
// children.
#include <string>

#include "accessibility/atspi_objects.h"

namespace orvane::atspi {
namespace {

// The root answers with the frame's own name. A widget id the index does not hold gets an empty
// name.
std::string name_of(const Objects& o, const Target& t) {
  if (t.root) return o.index.frame().name;
  const WidgetDescription* w = o.index.widget(t.id);
  return w ? w->name : std::string();
}

// Answers one D-Bus property read by its name; a name not handled here gives nullptr. Description
// is always empty.
GVariant* property(Objects& o, const Target& t, std::string_view name) {
  const GioApi& g = o.g;
  if (name == "Name") return g.g_variant_new_string(name_of(o, t).c_str());
  if (name == "Description") return g.g_variant_new_string("");
  if (name == "Parent") return o.parent_reference(t);
  // The root reports one child, the window's frame (kFrameWidgetId), in agreement with
  // GetChildAtIndex and GetChildren below.
  if (name == "ChildCount") return g.g_variant_new_int32(t.root ? 1 : static_cast<int>(o.index.children(t.id).size()));
  if (name == "Locale") return g.g_variant_new_string(o.index.tree().locale.c_str());
  // The root's id is the fixed "root"; a widget's id is built from its id and appearance.
  if (name == "AccessibleId") return g.g_variant_new_string(t.root ? "root" : object_name(t.id, t.appearance).c_str());
  return nullptr;
}

// For the root, node is null and kids refers to the local empty vector. That vector lives until
// the return, so the reference stays valid through every branch.
GVariant* method(Objects& o, const Target& t, std::string_view method, GVariant* in) {
  const GioApi& g = o.g;
  const WidgetDescription* node = t.root ? nullptr : o.index.widget(t.id);
  const std::vector<ImGuiID> none;
  const std::vector<ImGuiID>& kids = t.root ? none : o.index.children(t.id);
  if (method == "GetChildAtIndex") {
    gint32 i = 0;
    g.g_variant_get(in, "(i)", &i);
    // Under the root only index 0 exists and names the frame; any other index gets the null
    // reference ("", kNullPath).
    if (t.root)
      return i == 0 ? g.g_variant_new("(@(so))", o.reference(kFrameWidgetId))
                    : g.g_variant_new("((so))", "", kNullPath);
    // Negative or too large indexes get the null reference. For example, with 3 children, i = 3
    // fails the size check.
    if (i < 0 || static_cast<std::size_t>(i) >= kids.size()) return g.g_variant_new("((so))", "", kNullPath);
    GVariant* child = o.reference(kids[static_cast<std::size_t>(i)]);
    return g.g_variant_new("(@(so))", child);
  }
  if (method == "GetChildren") {
    GVariantBuilder builder;
    g.g_variant_builder_init(&builder, type("a(so)"));
    // The root lists just the frame; its kids are empty, so the loop adds nothing for it.
    if (t.root) g.g_variant_builder_add(&builder, "@(so)", o.reference(kFrameWidgetId));
    for (ImGuiID child : kids) g.g_variant_builder_add(&builder, "@(so)", o.reference(child));
    return g.g_variant_new("(@a(so))", g.g_variant_builder_end(&builder));
  }
  // The root has no parent, so its index is -1.
  if (method == "GetIndexInParent") return g.g_variant_new("(i)", t.root ? -1 : o.index.index_in_parent(t.id));
  // The relation set and the attributes below are always empty; a nullptr item list with an
  // explicit type builds the empty array.
  if (method == "GetRelationSet") return g.g_variant_new("(@a(ua(so)))", g.g_variant_new("a(ua(so))", nullptr));
  // The role is worked out only once the methods that do not need it have been handled. The root
  // takes the application role.
  const RoleInfo role = node ? role_of(*node) : kApplicationRole;
  if (method == "GetRole") return g.g_variant_new("(u)", role.number);
  if (method == "GetRoleName" || method == "GetLocalizedRoleName")
    return g.g_variant_new("(s)", std::string(role.name).c_str());
  // The state words start at zero, so the root reports no states. A widget's words also depend on
  // whether the window is active.
  if (method == "GetState") {
    StateWords words{};
    if (node) words = state_words(*node, o.index.tree().placement.active);
    GVariantBuilder builder;
    g.g_variant_builder_init(&builder, type("au"));
    for (std::uint32_t word : words) g.g_variant_builder_add(&builder, "u", word);
    return g.g_variant_new("(@au)", g.g_variant_builder_end(&builder));
  }
  if (method == "GetAttributes") return g.g_variant_new("(@a{ss})", g.g_variant_new("a{ss}", nullptr));
  if (method == "GetApplication") return g.g_variant_new("(@(so))", o.root_reference());
  if (method == "GetInterfaces") {
    GVariantBuilder builder;
    g.g_variant_builder_init(&builder, type("as"));
    for (const char* name : o.interfaces_of(t)) g.g_variant_builder_add(&builder, "s", name);
    return g.g_variant_new("(@as)", g.g_variant_builder_end(&builder));
  }
  return nullptr;
}

}  // namespace

// The reply for a gone object: two 32-bit state words, the first holding only the defunct bit and
// the second zero.
GVariant* defunct_state(const GioApi& g) {
  GVariantBuilder builder;
  g.g_variant_builder_init(&builder, type("au"));
  g.g_variant_builder_add(&builder, "u", 1u << kStateDefunct);
  g.g_variant_builder_add(&builder, "u", 0u);
  return g.g_variant_new("(@au)", g.g_variant_builder_end(&builder));
}

// Binds the interface name and its introspection XML to the two handlers. Each name declared in
// the XML reaches the handlers above by that name.
const Interface kAccessible{"org.a11y.atspi.Accessible", R"xml(<interface name="org.a11y.atspi.Accessible">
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
</interface>)xml",
                            &property, &method};

}  // namespace orvane::atspi
