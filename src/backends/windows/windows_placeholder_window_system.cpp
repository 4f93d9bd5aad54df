#include "backends/windows/windows_placeholder_window_system.h"

namespace zefra::windows_backend {

Text PlaceholderWindowSystem::ClassName(WindowHandle) {
    return {};
}

WindowHandle PlaceholderWindowSystem::NextChild(WindowHandle, WindowHandle) {
    return kNoWindow;
}

// No window's class: a class name is never empty, and the walk finds no window anyway.
Text PlaceholderWindowSystem::DocumentWindowClass() {
    return "zefra-no-document-window";
}

AutomationObject PlaceholderWindowSystem::AcquireDocument(WindowHandle, int) {
    return {};
}

} // namespace zefra::windows_backend
