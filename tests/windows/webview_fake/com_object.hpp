#pragma once

#include <utility>

#include "webview2_not_implemented.hpp"

namespace webview_fake {

// An owning COM reference.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* object) : object_(object) {
        if (object_ != nullptr) {
            object_->AddRef();
        }
    }
    Ref(const Ref& other) : Ref(other.object_) {}
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref() {
        if (object_ != nullptr) {
            object_->Release();
        }
    }

    // Takes over a reference that a COM call handed out.
    static Ref adopt(T* object) {
        Ref taken;
        taken.object_ = object;
        return taken;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Hands out a reference, as a COM out parameter wants.
    template <class Out>
    HRESULT copy_to(Out** out) const {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = object_;
        if (object_ != nullptr) {
            object_->AddRef();
        }
        return S_OK;
    }

  private:
    T* object_ = nullptr;
};

// A COM object implementing Interface (and the interfaces it derives from); every method the
// derived class does not override answers E_NOTIMPL.
template <class Interface>
class ComObject : public NotImplemented<Interface> {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (!NotImplemented<Interface>::answers(iid)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

  protected:
    ComObject() = default;

  private:
    ULONG references_ = 0;
};

// Makes a COM object and holds the first reference to it.
template <class T, class... Arguments>
Ref<T> make(Arguments&&... arguments) {
    return Ref<T>(new T(std::forward<Arguments>(arguments)...));
}

}  // namespace webview_fake
