#include "backends/linux/curl_internet_api.h"
#include "backends/linux/glib_event_pump.h"
#include "backends/system_ports.h"

namespace zefra {

EventPump& SystemEventPump() {
    static linux_backend::GlibEventPump events;
    return events;
}

InternetApi& SystemInternetApi() {
    return linux_backend::SystemCurlInternetApi();
}

namespace linux_backend {

// Holds what the platform's own stack holds: cookies, connections, DNS.
CurlInternetApi& SystemCurlInternetApi() {
    static CurlInternetApi internet(CurlSettings{}, &SystemEventPump());
    return internet;
}

} // namespace linux_backend

} // namespace zefra
