// Zefra on Windows: the Win32 host and the system's ports wired into the core. A
// GUI-subsystem program (-mwindows); main is its entry point as on Linux.
#include "app/command_line.h"
#include "app/startup.h"
#include "backends/system_ports.h"
#include "backends/windows/command_line_io.h"
#include "backends/windows/win32_gui_host.h"

int main() {
    using namespace zefra;
    std::vector<std::string> words = windows_backend::Utf8CommandLine();
    if (!words.empty()) {
        words.erase(words.begin());
    }
    const CommandLineAnswer answer = ReadCommandLine(words);
    if (answer.action != CommandLineAnswer::Action::Run) {
        return windows_backend::PrintCommandLineAnswer(answer);
    }
    windows_backend::Win32GuiHost gui;
    AppContext app(gui, HttpPorts{SystemInternetApi(), SystemEventPump()}, SystemWindowSystem(),
                   SystemCodePage(), SystemDesBlock(), SystemSignatureCheck());
    return RunZefra(app);
}
