// Owning smart pointers for GLib/GObject values, so that no GObject reference or g_malloc
// block is ever released by hand.
//
//     GObjectPtr<WebKitWebContext> context = adopt_gobject(webkit_web_context_new());
//     GCharPtr text = GCharPtr(g_strdup("x"));
#pragma once

#include <glib-object.h>
#include <glib.h>
#include <memory>

namespace tourvane {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};

template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a "transfer full" return value).
template <typename T> GObjectPtr<T> adopt_gobject(T* object) {
    return GObjectPtr<T>(object);
}

// Adds a reference to a borrowed ("transfer none") object.
template <typename T> GObjectPtr<T> retain_gobject(T* object) {
    if (object)
        g_object_ref(object);
    return GObjectPtr<T>(object);
}

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const {
        if (bytes)
            g_bytes_unref(bytes);
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

} // namespace tourvane
