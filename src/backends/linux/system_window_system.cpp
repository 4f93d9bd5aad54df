#include "backends/linux/webkit_window_system.h"
#include "backends/system_ports.h"

namespace zefra {

WindowSystem& SystemWindowSystem() {
    return linux_backend::SystemWebKitWindowSystem();
}

namespace linux_backend {

// Holds the automation of each web view it was asked about.
WebKitWindowSystem& SystemWebKitWindowSystem() {
    static WebKitWindowSystem windows;
    return windows;
}

} // namespace linux_backend

} // namespace zefra
