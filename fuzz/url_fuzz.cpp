#include "net/url.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const zefra::Text url(reinterpret_cast<const char*>(data), size);
    const zefra::Text host = zefra::UrlHost(url);
    const zefra::Text hostWithPort = zefra::UrlHost(url, true);
    (void)zefra::UrlPort(url);
    const zefra::Text path = zefra::UrlObjectPath(url);
    // Invariants: the host is a prefix of the host with port, the path is never empty.
    if (hostWithPort.compare(0, host.size(), host) != 0 || path.empty() || path[0] != '/') {
        __builtin_trap();
    }
    return 0;
}
