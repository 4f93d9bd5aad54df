// ComPtr: owns one COM reference to an interface, released exactly once. Copies add a
// reference; moves hand it over.
#pragma once

#include <cstddef>
#include <ole2.h>
#include <utility>

// wingdi.h's macro for GetObjectA or GetObjectW would rename the automation port's
// member in every file that includes the system's headers before the port.
#undef GetObject

namespace zefra::windows_backend {

template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
        if (pointer_ != nullptr) {
            pointer_->AddRef();
        }
    }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over one reference that the caller holds (as a new object or an out
    // parameter gives one).
    static ComPtr Adopt(Interface* pointer) {
        ComPtr held;
        held.pointer_ = pointer;
        return held;
    }
    // Adds a reference of its own to a pointer that the caller only borrows.
    static ComPtr Share(Interface* pointer) {
        if (pointer != nullptr) {
            pointer->AddRef();
        }
        return Adopt(pointer);
    }

    // The interface `Other` of the same object, or empty when it has none.
    template <typename Other>
    ComPtr<Other> As() const {
        return As<Other>(__uuidof(Other));
    }
    template <typename Other>
    ComPtr<Other> As(REFIID iid) const {
        Other* other = nullptr;
        if (pointer_ == nullptr ||
            FAILED(pointer_->QueryInterface(iid, reinterpret_cast<void**>(&other)))) {
            return {};
        }
        return ComPtr<Other>::Adopt(other);
    }

    void Reset() {
        if (Interface* pointer = std::exchange(pointer_, nullptr)) {
            pointer->Release();
        }
    }
    // For out parameters: releases what is held, then lets the callee fill it.
    Interface** Receive() {
        Reset();
        return &pointer_;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};

} // namespace zefra::windows_backend
