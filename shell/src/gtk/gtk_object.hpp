#pragma once

#include <glib-object.h>

#include <utility>
#include <vector>

namespace shell::gtk {

// Holds one reference of a GObject and drops it when it goes.
template <typename T>
class GObjectRef {
  public:
    GObjectRef() = default;
    // Takes over a reference the caller owns.
    static GObjectRef adopt(T* object) { return GObjectRef(object); }
    // Takes a reference of its own, sinking a floating one.
    static GObjectRef sink(T* object) {
        if (object != nullptr) {
            g_object_ref_sink(object);
        }
        return GObjectRef(object);
    }

    GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GObjectRef& operator=(GObjectRef&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef() { reset(); }

    void reset() {
        if (object_ != nullptr) {
            g_object_unref(std::exchange(object_, nullptr));
        }
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    explicit GObjectRef(T* object) : object_(object) {}
    T* object_ = nullptr;
};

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
