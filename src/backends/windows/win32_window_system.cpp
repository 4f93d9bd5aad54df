#include "backends/windows/win32_window_system.h"

#include <oleacc.h>
#include <windows.h>

namespace zefra::windows_backend {

namespace {

HWND WindowOf(WindowHandle window) {
    return reinterpret_cast<HWND>(window);
}

} // namespace

Win32WindowSystem::Win32WindowSystem(DispatchAutomation& automation) : automation_(&automation) {}

Text Win32WindowSystem::ClassName(WindowHandle window) {
    char name[256];
    const int length = GetClassNameA(WindowOf(window), name, sizeof name);
    return length > 0 ? Text(name, static_cast<std::size_t>(length)) : Text();
}

WindowHandle Win32WindowSystem::NextChild(WindowHandle parent, WindowHandle previous) {
    if (parent == kNoWindow) {
        return kNoWindow;
    }
    return reinterpret_cast<WindowHandle>(
        FindWindowExA(WindowOf(parent), WindowOf(previous), nullptr, nullptr));
}

Text Win32WindowSystem::DocumentWindowClass() {
    return "Internet Explorer_Server";
}

AutomationObject Win32WindowSystem::AcquireDocument(WindowHandle window, int timeoutMs) {
    const UINT message = RegisterWindowMessageA("WM_HTML_GETOBJECT");
    DWORD_PTR result = 0;
    SendMessageTimeoutA(WindowOf(window), message, 0, 0, SMTO_ABORTIFHUNG,
                        static_cast<UINT>(timeoutMs), &result);
    ComPtr<IUnknown> document;
    if (ObjectFromLresult(static_cast<LRESULT>(result), kHtmlDocumentIid, 0,
                          document.ReceiveVoid()) != S_OK) {
        return {};
    }
    const ObjectId id = automation_->Hold(document.As<IDispatch>(IID_IDispatch));
    return id == kNoObject ? AutomationObject() : AutomationObject(*automation_, id);
}

} // namespace zefra::windows_backend
