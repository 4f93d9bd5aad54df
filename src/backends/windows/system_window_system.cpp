#include "backends/system_ports.h"
#include "backends/windows/win32_window_system.h"

namespace zefra {

WindowSystem& SystemWindowSystem() {
    return windows_backend::SystemWin32WindowSystem();
}

namespace windows_backend {

DispatchAutomation& SystemDispatchAutomation() {
    static DispatchAutomation automation(SystemCodePage());
    return automation;
}

Win32WindowSystem& SystemWin32WindowSystem() {
    static Win32WindowSystem windows(SystemDispatchAutomation());
    return windows;
}

} // namespace windows_backend

} // namespace zefra
