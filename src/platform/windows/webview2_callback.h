#pragma once

// The web view reports completions and events through small COM objects with one Invoke
// method of two arguments. One template serves all of them: a reference count, the interface's
// own IID and IUnknown in QueryInterface, and a function that Invoke calls.

#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

namespace zeb::webview2 {

template <class Interface, const IID& kIid, class First, class Second>
class Callback final : public Interface {
  public:
    using Function = std::function<HRESULT(First, Second)>;

    // The new object holds one reference, which the caller owns.
    static Callback* make(Function function) { return new Callback(std::move(function)); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, kIid) || IsEqualIID(iid, IID_IUnknown)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(First first, Second second) override {
        return function_(first, second);
    }

  private:
    explicit Callback(Function function) : function_(std::move(function)) {}
    ~Callback() = default;

    std::atomic<ULONG> references_ = 1;
    Function function_;
};

// Hands the new callback to a registration (which takes its own reference) and drops ours.
template <class Registration, class Object>
HRESULT register_callback(Registration registration, Object* callback) {
    HRESULT result = registration(callback);
    callback->Release();
    return result;
}

}  // namespace zeb::webview2
