// Zefra on Linux: the GTK host, the libcurl stack and the web engine's window system
// wired into the core.
#include "app/startup.h"
#include "backends/linux/curl_internet_api.h"
#include "backends/linux/gtk_gui_host.h"

int main() {
    using namespace zefra;
    linux_backend::CurlInternetApi& http = linux_backend::SystemCurlInternetApi();
    linux_backend::GtkGuiHost gui(linux_backend::EngineOptions{{}, {}, &http});
    AppContext app{gui, HttpPorts{http, SystemEventPump()}, SystemWindowSystem()};
    return RunZefra(app);
}
