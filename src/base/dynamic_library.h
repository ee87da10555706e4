#pragma once
// Libraries opened at run time (the tray's GTK stack, libcurl): the launcher
// starts without them and goes on without the feature when one is missing.
#include <dlfcn.h>

namespace orvane {

// Opens a library by its soname, its symbols kept to itself; null when it
// cannot be loaded. Nothing is ever closed: these libraries cannot be safely
// unloaded while the process runs.
inline void* open_library(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

// Points `slot` at the library's symbol `name`; false (and a null slot) when
// the library or the symbol is missing.
template <typename Fn>
bool resolve(void* library, const char* name, Fn& slot) {
  void* symbol = library ? dlsym(library, name) : nullptr;
  slot = reinterpret_cast<Fn>(symbol);
  return symbol != nullptr;
}

}  // namespace orvane
