#include "backends/system_ports.h"
#include "backends/windows/windows_placeholder_window_system.h"

namespace zefra {

// The stand-in until the browser control comes: it finds no document window.
WindowSystem& SystemWindowSystem() {
    static windows_backend::PlaceholderWindowSystem windows;
    return windows;
}

} // namespace zefra
