// A kernel object's handle, closed when its owner ends.
#pragma once

#include <memory>
#include <windows.h>

namespace zefra::windows_backend {

struct HandleClose {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleClose>;

// Owns what a call returned: INVALID_HANDLE_VALUE, as null, is none.
inline OwnedHandle Own(HANDLE handle) {
    return OwnedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

} // namespace zefra::windows_backend
