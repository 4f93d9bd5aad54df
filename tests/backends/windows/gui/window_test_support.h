// What the Win32 GUI tests share: running the thread's messages while waiting, and
// reading windows back.
#pragma once

#include <functional>
#include <string>
#include <windows.h>

namespace zefra::testing {

// Dispatches the thread's messages until `done`, or false after `timeoutMs`.
inline bool PumpUntil(const std::function<bool()>& done, ULONGLONG timeoutMs = 10000) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() > deadline) {
            return false;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// Lets the thread's messages run for a while, for checking that something stays away.
inline void PumpFor(ULONGLONG milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

inline std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return text;
}

inline std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

} // namespace zefra::testing
