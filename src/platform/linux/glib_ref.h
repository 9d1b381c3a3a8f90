#pragma once
// Owned GLib references, released once when their owner goes, as the curl and libzip handles
// are. Locals of GLib's own types use g_autoptr; members and types without an autoptr
// cleanup (libdbusmenu's, WebKit's in a struct) use these.

#include <glib-object.h>

#include <memory>

namespace veldrin::platform {

template <auto Release>
struct GlibRelease {
  template <class T>
  void operator()(T* pointer) const {
    Release(pointer);
  }
};

// One reference held; nullptr holds none.
template <class T, auto Release>
using GlibOwned = std::unique_ptr<T, GlibRelease<Release>>;

template <class T>
using GObjectRef = GlibOwned<T, &g_object_unref>;
using GVariantRef = GlibOwned<GVariant, &g_variant_unref>;

}  // namespace veldrin::platform
