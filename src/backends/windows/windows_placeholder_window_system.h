// A stand-in for the window system until the browser control arrives: the browser's
// place holds a plain window with no document, so no document window is ever found and
// the poll timer keeps trying. SystemWindowSystem() gives it until the browser control
// comes with a window system of its own.
#pragma once

#include "page/window_system.h"

namespace zefra::windows_backend {

class PlaceholderWindowSystem final : public WindowSystem {
public:
    Text ClassName(WindowHandle window) override;
    WindowHandle NextChild(WindowHandle parent, WindowHandle previous) override;
    Text DocumentWindowClass() override;
    AutomationObject AcquireDocument(WindowHandle window, int timeoutMs) override;
};

} // namespace zefra::windows_backend
