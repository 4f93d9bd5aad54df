// The Linux backend's answers to the core's port look-ups. One instance of each port
// serves the whole program; the code page and DES keep no state, and the HTTP stack
// keeps what the platform's own stack keeps (cookies, connections).
#include "backends/linux/curl_internet_api.h"
#include "backends/linux/glib_event_pump.h"
#include "backends/linux/icu_code_page.h"
#include "backends/linux/nettle_des_block.h"

namespace zefra {

CodePage& SystemCodePage() {
    static linux_backend::IcuCodePage codePage;
    return codePage;
}

DesBlock& SystemDesBlock() {
    static linux_backend::NettleDesBlock des;
    return des;
}

EventPump& SystemEventPump() {
    static linux_backend::GlibEventPump events;
    return events;
}

InternetApi& SystemInternetApi() {
    return linux_backend::SystemCurlInternetApi();
}

namespace linux_backend {

CurlInternetApi& SystemCurlInternetApi() {
    static CurlInternetApi internet(CurlSettings{}, &SystemEventPump());
    return internet;
}

} // namespace linux_backend

} // namespace zefra
