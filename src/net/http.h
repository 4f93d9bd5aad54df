// One complete HTTP exchange per call, synchronous, on the GUI thread. Pending window
// events run before every body read and after every header line of the cookie
// hand-over, so a nested request can start and finish in the middle of this one.
#pragma once

#include "net/event_pump.h"
#include "net/internet_api.h"
#include "text/text.h"

namespace zefra {

inline constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr char kHttpVersion[] = "HTTP/1.1";
inline constexpr std::size_t kBodyReadSize = 2048;
inline constexpr std::size_t kResponseHeaderCapacity = 1024;

// The result of a failed exchange: 255 zero bytes, not the empty buffer. Read as
// text it is empty; as a configuration payload it is rejected (255 is no multiple of 8).
const Bytes& HttpFetchFailure();

struct HttpPorts {
    InternetApi& internet;
    EventPump& events;
};

// `method`: empty means GET; compared with GET and POST after ASCII upper-casing, sent
// as written; any other verb fails without sending. `proxy`: host:port of an HTTP
// proxy, empty or blank for a direct connection. `requestHeaders`: completed in place
// with the default lines once a request exists. `postData`: the POST body. On return
// after a sent request, `responseHeaders` holds the raw header block, or 1024 spaces
// when it did not fit.
Bytes HttpFetch(HttpPorts ports, const Text& url, const Text& method = {}, const Text& proxy = {},
                Text* requestHeaders = nullptr, const Text& postData = {},
                Text* responseHeaders = nullptr);
Text HttpFetchText(HttpPorts ports, const Text& url, const Text& method = {},
                   const Text& proxy = {}, Text* requestHeaders = nullptr,
                   const Text& postData = {}, Text* responseHeaders = nullptr);

} // namespace zefra
