// Zefra on Linux: the GTK host, the libcurl stack and the web engine's window system
// wired into the core.
#include "app/command_line.h"
#include "app/startup.h"
#include "backends/linux/curl_internet_api.h"
#include "backends/linux/gtk_gui_host.h"
#include "backends/system_ports.h"

int main(int argc, char** argv) {
    using namespace zefra;
    if (const std::optional<int> exitCode = AnswerCommandLine({argv + 1, argv + argc})) {
        return *exitCode;
    }
    linux_backend::GtkGuiHost gui;
    linux_backend::CurlInternetApi& http = linux_backend::SystemCurlInternetApi();
    // Cookies that HttpFetch hands over go to the store that the pages read.
    http.SetCookieSink([&gui](const Text& url, const Text& name, const Text& data) {
        if (linux_backend::WebEngine* engine = gui.Engine()) {
            engine->AddCookie(url, name, data);
        }
    });
    AppContext app(gui, HttpPorts{http, SystemEventPump()}, SystemWindowSystem(), SystemCodePage(),
                   SystemDesBlock(), SystemSignatureCheck());
    return RunZefra(app);
}
