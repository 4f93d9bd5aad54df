#include "backends/system_ports.h"
#include "backends/windows/message_queue_event_pump.h"
#include "backends/windows/wininet_internet_api.h"

namespace zefra {

EventPump& SystemEventPump() {
    static windows_backend::MessageQueueEventPump events;
    return events;
}

InternetApi& SystemInternetApi() {
    return windows_backend::SystemWinInetInternetApi();
}

namespace windows_backend {

// What the stack holds (cookies, connections) is WinInet's own, per process.
WinInetInternetApi& SystemWinInetInternetApi() {
    static WinInetInternetApi internet;
    return internet;
}

} // namespace windows_backend

} // namespace zefra
