// The IUnknown part of a COM object of ours, once for all its interfaces: one count of
// references (atomic, as the system may call from threads of its own), starting with
// the creator's, and the object deleted with the last. `Derived` answers
// `void* Find(REFIID)` with its pointer for an interface, or null; it makes this class
// a friend, so that Find and its destructor stay private.
#pragma once

#include <atomic>
#include <ole2.h>

namespace zefra::windows_backend {

template <typename Derived, typename... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = static_cast<Derived*>(this)->Find(iid);
        if (*object == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete static_cast<Derived*>(this);
        }
        return left;
    }

protected:
    ComObject() = default;
    ~ComObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

} // namespace zefra::windows_backend
