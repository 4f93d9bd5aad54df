// The platform's HTTP stack, shaped like the handle-based table that the request
// routine walks: an internet handle (user agent, direct or proxy access), a
// connection (host and port) under it, a request (verb, object path) under that.
// Every operation reports failure only through its result.
#pragma once

#include "text/text.h"

#include <cstddef>
#include <cstdint>

namespace zefra {

// An opaque handle; kNoInternetHandle is "no handle", the result of a failed open.
using InternetHandle = std::uintptr_t;
inline constexpr InternetHandle kNoInternetHandle = 0;

enum class InternetAccess { Direct, Proxy };

class InternetApi {
public:
    virtual ~InternetApi() = default;

    // `proxyList` is used with Proxy access: "http=" followed by host and port.
    virtual InternetHandle Open(const Text& userAgent, InternetAccess access,
                                const Text& proxyList) = 0;
    // The port as given: the backend takes it as a 16-bit number, 0 meaning 80.
    virtual InternetHandle Connect(InternetHandle internet, const Text& host, int port) = 0;
    // An empty verb means GET; any verb is sent as written. The response always comes
    // from the server, never from a cache.
    virtual InternetHandle OpenRequest(InternetHandle connection, const Text& verb,
                                       const Text& objectPath, const Text& version) = 0;
    // `headers`: lines ended by CR LF (the last one may lack it), sent in their order.
    virtual bool Send(InternetHandle request, const Text& headers, const Text& body) = 0;
    // The next at most `capacity` body bytes; 0 ends the body (also after a failed send).
    virtual std::size_t Read(InternetHandle request, unsigned char* buffer,
                             std::size_t capacity) = 0;
    // The body length that the response announces, 0 when it announces none. Only a
    // hint for sizing the accumulator: the body is whatever Read delivers.
    virtual std::uint64_t BodySizeHint(InternetHandle request) = 0;
    // Writes the raw response header block (status line and header lines, each ended
    // by CR LF, and the closing blank line) with a terminating zero when there is a
    // block and it fits in `capacity` bytes; otherwise leaves `buffer` untouched.
    virtual bool QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) = 0;
    // Stores a cookie for `url` ("http://" + host) in the store that the hosted
    // browser reads.
    virtual bool SetCookie(const Text& url, const Text& name, const Text& data) = 0;
    virtual void Close(InternetHandle handle) = 0;
};

} // namespace zefra
