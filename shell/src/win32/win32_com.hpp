#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <utility>

namespace shell::win32 {

// One reference of a COM object. Move-only: a second reference is taken explicitly.
template <typename T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already holds.
    static ComPtr adopt(T* object) {
        ComPtr owned;
        owned.object_ = object;
        return owned;
    }
    // Takes a reference of its own.
    static ComPtr retain(T* object) {
        if (object != nullptr) {
            object->AddRef();
        }
        return adopt(object);
    }

    ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr() { reset(); }

    ComPtr share() const { return retain(object_); }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // For out-parameters: releases what is held and gives the slot.
    T** put() {
        reset();
        return &object_;
    }
    void reset() {
        if (object_ != nullptr) {
            std::exchange(object_, nullptr)->Release();
        }
    }

    // The header's interfaces have no __uuidof, so the IID is named by the caller.
    template <typename U>
    ComPtr<U> query(REFIID iid) const {
        ComPtr<U> found;
        if (object_ != nullptr) {
            object_->QueryInterface(iid, reinterpret_cast<void**>(found.put()));
        }
        return found;
    }

  private:
    T* object_ = nullptr;
};

namespace detail {

template <typename Interface, typename Method>
class CallbackBase;

// COM interfaces have no virtual destructor: objects are deleted by their own Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// A handler interface of one Invoke method, answered by a function object.
template <typename Interface, typename... Args>
class CallbackBase<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final
    : public Interface {
  public:
    using Function = std::function<HRESULT(Args...)>;

    CallbackBase(REFIID iid, Function function) : iid_(iid), function_(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, iid_) || IsEqualIID(iid, IID_IUnknown)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        // Nothing may unwind into the caller's frames, which are not ours.
        try {
            return function_(args...);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

  private:
    IID iid_;
    Function function_;
    std::atomic<ULONG> references_{1};
};

#pragma GCC diagnostic pop

}  // namespace detail

// A completion or event handler of the web view's interfaces, e.g.
// make_callback<ICoreWebView2WebMessageReceivedEventHandler>(IID_..., [](auto*, auto*) {...}).
template <typename Interface, typename Function>
ComPtr<Interface> make_callback(REFIID iid, Function&& function) {
    using Base = detail::CallbackBase<Interface, decltype(&Interface::Invoke)>;
    return ComPtr<Interface>::adopt(
        new Base(iid, typename Base::Function(std::forward<Function>(function))));
}

}  // namespace shell::win32
