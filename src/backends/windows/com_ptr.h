// One counted reference to a COM interface, released when the holder lets go. Copies
// add a reference; moves hand the one they hold over.
#pragma once

#include <unknwn.h>
#include <utility>

namespace zefra::windows_backend {

template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other) : raw_(other.raw_) {
        if (raw_ != nullptr) {
            raw_->AddRef();
        }
    }
    ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference that the caller owns (a new object's first one).
    static ComPtr Adopt(T* raw) {
        ComPtr pointer;
        pointer.raw_ = raw;
        return pointer;
    }

    void Reset() {
        if (T* raw = std::exchange(raw_, nullptr)) {
            raw->Release();
        }
    }

    T* Get() const { return raw_; }
    T* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }

    // For the functions that hand out a new reference through their last argument; what
    // was held before is released first.
    T** Put() {
        Reset();
        return &raw_;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    // The object's interface U, or an empty pointer when it has none.
    template <typename U>
    ComPtr<U> As() const {
        ComPtr<U> other;
        if (raw_ != nullptr) {
            raw_->QueryInterface(__uuidof(U), other.PutVoid());
        }
        return other;
    }

private:
    T* raw_ = nullptr;
};

} // namespace zefra::windows_backend
