#pragma once
// Owning references to GLib-allocated values, released when they go out of scope.

#include <glib-object.h>

#include <memory>

namespace corvela::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};

// One strong reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes over a reference the caller already owns (a "transfer full" return value).
template <class T>
GObjectPtr<T> adopt(T* object) {
    return GObjectPtr<T>(object);
}

// Adds a reference of our own to a borrowed object.
template <class T>
GObjectPtr<T> retain(T* object) {
    return GObjectPtr<T>(object != nullptr ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

}  // namespace corvela::gtk

namespace corvela::gtk {

// A captureless lambda as a signal handler (G_CALLBACK cannot take a lambda whose text
// holds commas).
template <class Lambda>
GCallback to_callback(Lambda handler) {
    return reinterpret_cast<GCallback>(+handler);
}

}  // namespace corvela::gtk
