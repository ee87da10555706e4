// org.a11y.atspi.Component: where each object is on the screen, what is at
// a point, and the focus given to an object.
#include "accessibility/atspi_objects.h"

namespace orvane::atspi {
namespace {

// Answers a Component call on target `t`. The root target has no widget, so `node` is null and
// GrabFocus refuses there, while the geometry calls still go to the index with `t.id`. An unknown
// method name returns null.
GVariant* method(Objects& o, const Target& t, std::string_view method, GVariant* in) {
  const GioApi& g = o.g;
  // Null both for the root and for an id the current index no longer has.
  const WidgetDescription* node = t.root ? nullptr : o.index.widget(t.id);
  if (method == "GetExtents") {
    guint32 coords = 0;
    g.g_variant_get(in, "(u)", &coords);
    // The box is {x, y, width, height} in device pixels, in the coordinate type the caller passed;
    // all zeros while the window is not shown.
    const auto box = o.index.extents(t.id, coords);
    return g.g_variant_new("((iiii))", box[0], box[1], box[2], box[3]);
  }
  if (method == "GetPosition") {
    guint32 coords = 0;
    g.g_variant_get(in, "(u)", &coords);
    const auto box = o.index.extents(t.id, coords);
    return g.g_variant_new("(ii)", box[0], box[1]);
  }
  if (method == "GetSize") {
    // GetSize takes no coordinate type; width and height are the same in every one, so window
    // coordinates (1) are asked for.
    const auto box = o.index.extents(t.id, 1);
    return g.g_variant_new("(ii)", box[2], box[3]);
  }
  if (method == "Contains" || method == "GetAccessibleAtPoint") {
    gint32 x = 0, y = 0;
    guint32 coords = 0;
    g.g_variant_get(in, "(iiu)", &x, &y, &coords);
    if (method == "Contains") {
      const auto box = o.index.extents(t.id, coords);
      // Half-open test: with box {10, 20, 30, 40}, x = 39 is inside and x = 40 is not.
      return g.g_variant_new("(b)", x >= box[0] && y >= box[1] && x < box[0] + box[2] && y < box[1] + box[3]);
    }
    const auto hit = o.index.widget_at(x, y, coords);
    // No widget only when the point is outside the window; the reply is then an empty bus name
    // with the null path rather than an error.
    if (!hit) return g.g_variant_new("((so))", "", kNullPath);
    return g.g_variant_new("(@(so))", o.reference(*hit));
  }
  // The frame reports one layer value and every other object another.
  if (method == "GetLayer") return g.g_variant_new("(u)", t.id == kFrameWidgetId ? 7u : 3u);
  if (method == "GetMDIZOrder") return g.g_variant_new("(n)", static_cast<gint16>(0));
  if (method == "GrabFocus") {
    // Only a widget described as focusable is handed on as a Focus request; the reply says the
    // request was made, not that the focus has moved.
    const bool focusable = node && (node->states & widget_state::kFocusable);
    if (focusable) o.request(AccessibleRequest::Kind::Focus, t.id);
    return g.g_variant_new("(b)", focusable);
  }
  // Both answers are fixed: scrolling is never done, and every object is reported fully opaque.
  if (method == "ScrollTo") return g.g_variant_new("(b)", FALSE);
  if (method == "GetAlpha") return g.g_variant_new("(d)", 1.0);
  return nullptr;
}

}  // namespace

const Interface kComponent{"org.a11y.atspi.Component", R"xml(<interface name="org.a11y.atspi.Component">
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
</interface>)xml",
                           nullptr, &method};

}  // namespace orvane::atspi
