#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <utility>

namespace shell::webview2 {

// Holds one reference to a COM object and releases it when it goes.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(T* object) : object_(object) {  // adds a reference
    if (object_) object_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() {
    if (object_) object_->Release();
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // For out-parameters: releases what is held and hands out the slot.
  T** Put() {
    *this = ComPtr();
    return &object_;
  }
  // Another interface of the same object, or empty.
  template <typename Other>
  ComPtr<Other> As(const IID& iid) const {
    ComPtr<Other> other;
    if (object_) object_->QueryInterface(iid, reinterpret_cast<void**>(other.Put()));
    return other;
  }

 private:
  T* object_ = nullptr;
};

// The reference counting and QueryInterface of an object that implements one interface
// (besides IUnknown).
template <typename Interface>
class ComObject : public Interface {
 public:
  explicit ComObject(const IID& iid) : iid_(iid) {}
  virtual ~ComObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  const IID& iid_;
  std::atomic<ULONG> references_{1};
};

namespace detail {
template <typename Method>
struct InvokeOf;
template <typename Interface, typename... Args>
struct InvokeOf<HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
  template <typename Function>
  class Handler final : public ComObject<Interface> {
   public:
    Handler(const IID& iid, Function function)
        : ComObject<Interface>(iid), function_(std::move(function)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

   private:
    Function function_;
  };
};
}  // namespace detail

// A completion or event handler (an interface whose one method is Invoke) that calls
// `function` with Invoke's arguments. The caller owns the one reference it starts with.
template <typename Interface, typename Function>
ComPtr<Interface> MakeHandler(const IID& iid, Function function) {
  using Handler =
      typename detail::InvokeOf<decltype(&Interface::Invoke)>::template Handler<Function>;
  ComPtr<Interface> handler;
  *handler.Put() = new Handler(iid, std::move(function));
  return handler;
}

// A string the callee allocated with CoTaskMemAlloc, freed when it goes.
class CoTaskString {
 public:
  CoTaskString() = default;
  ~CoTaskString() { CoTaskMemFree(text_); }
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  LPWSTR* Put() { return &text_; }
  const wchar_t* get() const { return text_ ? text_ : L""; }

 private:
  LPWSTR text_ = nullptr;
};

}  // namespace shell::webview2
