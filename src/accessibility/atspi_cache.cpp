// org.a11y.atspi.Cache: offered empty, so that clients ask each object and
// always hear it as it is now; it tells them of each object that went
// (RemoveAccessible, sent by Objects::update), so they let it go.
#include "accessibility/atspi_objects.h"

namespace orvane::atspi {
namespace {

GVariant* method(Objects& o, const Target& /*t*/, std::string_view method, GVariant* /*in*/) {
  const GioApi& g = o.g;
  if (method == "GetItems")
    return g.g_variant_new("(@a((so)(so)(so)iiassusau))", g.g_variant_new("a((so)(so)(so)iiassusau)", nullptr));
  return nullptr;
}

}  // namespace

const Interface kCache{"org.a11y.atspi.Cache", R"xml(<interface name="org.a11y.atspi.Cache">
  <method name="GetItems"><arg direction="out" type="a((so)(so)(so)iiassusau)"/></method>
  <signal name="RemoveAccessible"><arg name="nodeRemoved" type="(so)"/></signal>
</interface>)xml",
                       nullptr, &method};

}  // namespace orvane::atspi
