// What the Win32 GUI tests share: running the thread's messages while waiting, and
// reading windows back.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>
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

// Runs a host's own message loop (`runLoop`) while `steps` run from it one after another:
// each is called again every 20 ms until it answers true, on a message-only window of
// its own. Key messages that a step posts are handled before the next call. After the
// last step, or once a step has not finished within `stepTimeoutMs`, `main` is closed,
// which ends the loop. Returns how many steps finished.
inline std::size_t RunSteps(HWND main, const std::function<void()>& runLoop,
                            std::vector<std::function<bool()>> steps,
                            ULONGLONG stepTimeoutMs = 10000) {
    struct Script {
        HWND main;
        std::vector<std::function<bool()>> steps;
        std::size_t done = 0;
        ULONGLONG deadline = 0;
        ULONGLONG timeout = 0;
    } script{main, std::move(steps), 0, GetTickCount64() + stepTimeoutMs, stepTimeoutMs};
    constexpr wchar_t kClass[] = L"ZefraTestSteps";
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    windowClass.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) -> LRESULT {
        auto* s = reinterpret_cast<Script*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message != WM_TIMER || s == nullptr) {
            return DefWindowProcW(window, message, wParam, lParam);
        }
        // A step may let messages run; the timer does not come round inside it.
        KillTimer(window, 1);
        if (s->done < s->steps.size() && s->steps[s->done]()) {
            ++s->done;
            s->deadline = GetTickCount64() + s->timeout;
        }
        if (s->done == s->steps.size() || GetTickCount64() > s->deadline) {
            PostMessageW(s->main, WM_CLOSE, 0, 0);
        } else {
            SetTimer(window, 1, 20, nullptr);
        }
        return 0;
    };
    RegisterClassExW(&windowClass);
    const HWND stepper = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(stepper, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&script));
    SetTimer(stepper, 1, 20, nullptr);
    runLoop();
    DestroyWindow(stepper);
    return script.done;
}

// A step that holds once `condition` has held for `ms` on end. A window manager answers
// a size or state request a moment after it came, and may still be answering the
// previous one: a user's next key comes later than that, and so does the test's.
inline std::function<bool()> HoldsFor(std::function<bool()> condition, ULONGLONG ms) {
    return [condition = std::move(condition), ms, since = ULONGLONG{0}]() mutable {
        if (!condition()) {
            since = 0;
            return false;
        }
        const ULONGLONG now = GetTickCount64();
        if (since == 0) {
            since = now;
        }
        return now - since >= ms;
    };
}

// A key pressed and released, as the system posts it to the focused window.
inline void PostKey(HWND window, WPARAM key) {
    const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
    PostMessageW(window, WM_KEYDOWN, key, 1 | (static_cast<LPARAM>(scan) << 16));
    PostMessageW(window, WM_KEYUP, key,
                 static_cast<LPARAM>(1 | (scan << 16) | (1u << 30) | (1u << 31)));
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
