// Zefra on Windows: the Win32 host and the system's ports wired into the core. A
// GUI-subsystem program (-mwindows); main is its entry point as on Linux.
#include "app/startup.h"
#include "backends/system_ports.h"
#include "backends/windows/win32_gui_host.h"
#include "backends/windows/windows_placeholder_window_system.h"

int main() {
    using namespace zefra;
    windows_backend::Win32GuiHost gui;
    // Until the browser control arrives with SystemWindowSystem().
    windows_backend::PlaceholderWindowSystem windows;
    AppContext app(gui, HttpPorts{SystemInternetApi(), SystemEventPump()}, windows,
                   SystemCodePage(), SystemDesBlock(), SystemSignatureCheck());
    return RunZefra(app);
}
