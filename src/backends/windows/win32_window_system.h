// The document attach over the system's windows: class names by GetClassNameA, the child
// walk by FindWindowExA, and the document of a browser window ("Internet
// Explorer_Server") acquired with the registered message "WM_HTML_GETOBJECT" and
// Active Accessibility's ObjectFromLresult, then handed to the DispatchAutomation that
// this window system feeds.
//
// The calling thread must be in a COM apartment (the GUI host's OleInitialize): the
// answer is a marshalled interface. A document window of the same apartment hands over
// its document itself; one on another thread hands over a proxy, whose calls wait for
// that thread.
#pragma once

#include "backends/windows/dispatch_automation.h"
#include "page/window_system.h"

#include <guiddef.h>

namespace zefra::windows_backend {

// IHTMLDocument, the interface that the attach asks ObjectFromLresult for.
inline constexpr GUID kHtmlDocumentIid{
    0x626FC520, 0xA41E, 0x11CF, {0xA7, 0x31, 0x00, 0xA0, 0xC9, 0x08, 0x26, 0x37}};

class Win32WindowSystem final : public WindowSystem {
public:
    // `automation` must outlive this object and the documents it acquires.
    explicit Win32WindowSystem(DispatchAutomation& automation);

    // At most 255 bytes.
    Text ClassName(WindowHandle window) override;
    // The direct children in the system's order (top of the Z order first). No window
    // has none: the desktop's windows are not the children of kNoWindow.
    WindowHandle NextChild(WindowHandle parent, WindowHandle previous) override;
    Text DocumentWindowClass() override;
    // Sends "WM_HTML_GETOBJECT" (wParam 0, lParam 0) with SMTO_ABORTIFHUNG and the
    // time-out, and turns the answer into the document's IDispatch. Empty when the
    // window does not answer in time, its thread is hung, or the answer is no document.
    AutomationObject AcquireDocument(WindowHandle window, int timeoutMs) override;

private:
    DispatchAutomation* automation_;
};

// The instances behind SystemWindowSystem(), made on first use.
DispatchAutomation& SystemDispatchAutomation();
Win32WindowSystem& SystemWin32WindowSystem();

} // namespace zefra::windows_backend
