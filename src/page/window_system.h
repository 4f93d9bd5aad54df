// The platform's windows as the document attach sees them: class names, a walk over
// direct children in the platform's order, and acquiring the document that a document
// window shows.
#pragma once

#include "page/automation_object.h"
#include "text/text.h"

#include <cstdint>

namespace zefra {

// An opaque window handle; 0 is none.
using WindowHandle = std::uintptr_t;
inline constexpr WindowHandle kNoWindow = 0;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The class name of a window (at most 255 bytes), empty for no window.
    virtual Text ClassName(WindowHandle window) = 0;
    // The direct child of `parent` after `previous` (kNoWindow: the first), or kNoWindow.
    virtual WindowHandle NextChild(WindowHandle parent, WindowHandle previous) = 0;
    // The class name of the window that shows a document.
    virtual Text DocumentWindowClass() = 0;
    // Asks a document window for its document, waiting at most `timeoutMs` (and not at
    // all when its owner is hung). Empty on failure.
    virtual AutomationObject AcquireDocument(WindowHandle window, int timeoutMs) = 0;
    // The same request, where the backend can send it with its automation's next
    // exchange instead of alone: the handle then stands for a document that has not
    // answered yet, and Automation::DocumentFound tells whether it did. Empty when the
    // window cannot be asked at all.
    virtual AutomationObject RequestDocument(WindowHandle window, int timeoutMs) {
        return AcquireDocument(window, timeoutMs);
    }
};

} // namespace zefra
