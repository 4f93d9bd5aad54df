// The HTTP stack over WinInet's ANSI functions, in the shape of the handle-based
// InternetApi: the port's handles are WinInet's handles, one for one.
//
// WinInet keeps the cookies that responses set and sends them on later requests, and
// shares connections, as the port expects of the platform's stack. Requests bypass its
// cache both ways.
//
// Redirects are followed here rather than by WinInet, whose own following has no limit
// on some versions (Wine's loops for ever on a redirect to itself), sends a 307 again
// without its body, and leaves 308 alone. A followed request is a WinInet request of its
// own under a connection of its own; the port's handle stays the first request's, and
// reads, queries and closing reach the last one through it.
//
// Limit: WinInet is used synchronously, so a send (which waits for the response's
// header block) or a read that waits for the network blocks the calling thread; the
// window's messages wait until it returns, at most for the receive time-out of one
// silent stretch. Events still run between reads, where the request routine lets them.
#pragma once

#include "net/internet_api.h"

#include <chrono>
#include <memory>
#include <unordered_map>

namespace zefra::windows_backend {

struct WinInetSettings {
    std::chrono::milliseconds connectTimeout{60000};
    // A send or read that stays silent this long fails, which ends the body.
    std::chrono::milliseconds receiveTimeout{30000};
    int maxRedirects = 10;
};

class WinInetInternetApi final : public InternetApi {
public:
    explicit WinInetInternetApi(WinInetSettings settings = {});
    ~WinInetInternetApi() override;
    WinInetInternetApi(const WinInetInternetApi&) = delete;
    WinInetInternetApi& operator=(const WinInetInternetApi&) = delete;

    // `proxyList` is WinInet's list; blanks right after an "=" are dropped, since the
    // address that follows belongs to that entry (Wine would take the entry as empty).
    InternetHandle Open(const Text& userAgent, InternetAccess access,
                        const Text& proxyList) override;
    InternetHandle Connect(InternetHandle internet, const Text& host, int port) override;
    InternetHandle OpenRequest(InternetHandle connection, const Text& verb, const Text& objectPath,
                               const Text& version) override;
    // Sends the request and follows its redirects (http only, at most maxRedirects; 303,
    // and 301 and 302 after a POST, go on as a GET without the body and its lines).
    // A redirect that cannot be followed ends the body; its header block is reported.
    bool Send(InternetHandle request, const Text& headers, const Text& body) override;
    // Returns as soon as any body bytes are there.
    std::size_t Read(InternetHandle request, unsigned char* buffer, std::size_t capacity) override;
    std::uint64_t BodySizeHint(InternetHandle request) override;
    bool QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) override;
    // Into WinInet's cookie store, which the hosted browser reads.
    bool SetCookie(const Text& url, const Text& name, const Text& data) override;
    void Close(InternetHandle handle) override;

private:
    struct Connection;
    struct Request;
    // The WinInet request that answers for the port's `request`.
    void* Answering(InternetHandle request) const;
    // Follows one redirect of `state`'s last answer; false when it cannot be followed.
    bool FollowRedirect(Request& state, unsigned long status, const Text& location);
    // Applied on every level, since WinInet versions differ in the level a time-out is
    // inherited from.
    void ApplyTimeouts(void* handle) const;

    WinInetSettings settings_;
    std::unordered_map<InternetHandle, Connection> connections_;
    std::unordered_map<InternetHandle, std::unique_ptr<Request>> requests_;
};

// The instance behind SystemInternetApi().
WinInetInternetApi& SystemWinInetInternetApi();

} // namespace zefra::windows_backend
