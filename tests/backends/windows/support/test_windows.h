// Real windows for the document attach: frames, and document windows of class
// "Internet Explorer_Server" that answer "WM_HTML_GETOBJECT" with LresultFromObject, as
// the browser control's own window does. They need a display (under Wine: an X
// server), and belong to the thread that made them.
#pragma once

#include "backends/windows/com_ptr.h"
#include "backends/windows/win32_window_system.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <windows.h>

namespace zefra::testing {

using windows_backend::ComPtr;

// A COM apartment for the calling thread, single-threaded as the GUI thread's is.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT result_;
};

inline UINT GetObjectMessage() {
    return RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
}

class TestWindows {
public:
    TestWindows();
    // Destroys its windows; on the thread that made them.
    ~TestWindows();
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    // A window of another class than the document window's, below `parent` (a hidden
    // top-level window for none), after the parent's earlier children in the system's
    // child order.
    HWND AddFrame(HWND parent);
    // A document window in the same place. It answers "WM_HTML_GETOBJECT" with
    // `document` marshalled for `answered`, or with 0 when `document` is empty.
    HWND AddDocumentWindow(HWND parent, ComPtr<IDispatch> document,
                           const IID& answered = windows_backend::kHtmlDocumentIid);
    // Runs when `window` is sent `message`, before the window answers it.
    void OnMessage(HWND window, UINT message, std::function<void()> action);
    // How often `window` was sent "WM_HTML_GETOBJECT".
    int Asked(HWND window) const;

    struct State {
        ComPtr<IDispatch> document;
        IID answered{};
        int asked = 0;
        std::map<UINT, std::function<void()>> actions;
    };

private:
    HWND Add(HWND parent, const wchar_t* windowClass, std::unique_ptr<State> state);

    std::vector<std::pair<HWND, std::unique_ptr<State>>> windows_;
};

} // namespace zefra::testing
