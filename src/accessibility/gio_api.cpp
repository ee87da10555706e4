#include "accessibility/gio_api.h"

#include "base/dynamic_library.h"

namespace orvane {

const GioApi* load_gio() {
  static const GioApi* api = []() -> const GioApi* {
    static GioApi loaded;
    // GIO brings GLib and GObject along; their symbols are looked up in it.
    void* gio = open_library("libgio-2.0.so.0");
    if (!gio) return nullptr;
    bool ok = true;
#define ORVANE_GIO_RESOLVE(name) ok &= resolve(gio, #name, loaded.name);
    ORVANE_GIO_FUNCTIONS(ORVANE_GIO_RESOLVE)
#undef ORVANE_GIO_RESOLVE
    return ok ? &loaded : nullptr;
  }();
  return api;
}

}  // namespace orvane
