#pragma once

#include <glib-object.h>

#include <utility>
#include <vector>

#include "sysapi/unique_handle.hpp"

namespace shell::gtk {

// Holds one reference of a GObject and drops it when it goes.
template <typename T>
using GObjectRef = sysapi::UniqueHandle<T*, &g_object_unref, nullptr>;

// Takes over a reference the caller owns.
template <typename T>
GObjectRef<T> adopt_object(T* object) {
    return GObjectRef<T>(object);
}

// Takes a reference of its own, sinking a floating one.
template <typename T>
GObjectRef<T> sink_object(T* object) {
    if (object != nullptr) {
        g_object_ref_sink(object);
    }
    return GObjectRef<T>(object);
}

// A signal connection that is undone before the object it points at goes.
class SignalConnection {
  public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, gulong id) : instance_(instance), id_(id) {}
    SignalConnection(SignalConnection&& other) noexcept
        : instance_(std::exchange(other.instance_, nullptr)), id_(std::exchange(other.id_, 0)) {}
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            instance_ = std::exchange(other.instance_, nullptr);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

    void disconnect() {
        if (instance_ != nullptr && id_ != 0) {
            g_signal_handler_disconnect(instance_, id_);
        }
        instance_ = nullptr;
        id_ = 0;
    }

  private:
    gpointer instance_ = nullptr;
    gulong id_ = 0;
};

// Connects the callback to the instance's signal, for as long as the connection is kept.
inline SignalConnection connect_signal(gpointer instance, const char* signal, GCallback callback,
                                       gpointer data) {
    return SignalConnection(instance, g_signal_connect(instance, signal, callback, data));
}

// The connections of one owner, all undone together.
using SignalConnections = std::vector<SignalConnection>;

}  // namespace shell::gtk
