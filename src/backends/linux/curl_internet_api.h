// The HTTP stack over libcurl, in the shape of the handle-based InternetApi.
//
// Each request has its own easy handle and multi handle; the body is driven through
// the multi interface, so a read returns as soon as any bytes have arrived. While a
// read waits for the network, pending window events run every few milliseconds, so
// the window stays responsive. Cookies that responses set, redirects, the connection
// cache and DNS are shared by all requests of one instance, the way the platform's
// own stack shares them.
#pragma once

#include "net/event_pump.h"
#include "net/internet_api.h"

#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>

namespace zefra::linux_backend {

struct CurlSettings {
    std::chrono::milliseconds connectTimeout{60000};
    // A body read that stays silent this long ends the body.
    std::chrono::milliseconds receiveTimeout{30000};
    long maxRedirects = 10;
    // How often a waiting read lets window events run.
    std::chrono::milliseconds eventInterval{10};
};

// Receives the cookies that the request routine hands over, after the domain check.
// The program connects it to the web engine's cookie store.
using CookieSink = std::function<void(const Text& url, const Text& name, const Text& data)>;

class CurlInternetApi final : public InternetApi {
public:
    explicit CurlInternetApi(CurlSettings settings = {}, EventPump* waitingEvents = nullptr);
    ~CurlInternetApi() override;
    CurlInternetApi(const CurlInternetApi&) = delete;
    CurlInternetApi& operator=(const CurlInternetApi&) = delete;

    void SetCookieSink(CookieSink sink);

    InternetHandle Open(const Text& userAgent, InternetAccess access,
                        const Text& proxyList) override;
    InternetHandle Connect(InternetHandle internet, const Text& host, int port) override;
    InternetHandle OpenRequest(InternetHandle connection, const Text& verb, const Text& objectPath,
                               const Text& version) override;
    bool Send(InternetHandle request, const Text& headers, const Text& body) override;
    std::size_t Read(InternetHandle request, unsigned char* buffer, std::size_t capacity) override;
    std::uint64_t BodySizeHint(InternetHandle request) override;
    bool QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) override;
    bool SetCookie(const Text& url, const Text& name, const Text& data) override;
    void Close(InternetHandle handle) override;

private:
    struct Entry;
    struct Share;
    Entry* Find(InternetHandle handle, int kind);
    // Starts the request again at the Location of the response that ended; false when
    // there is none to follow (no address, too many redirects).
    bool FollowRedirect(Entry& entry);

    CurlSettings settings_;
    EventPump* waitingEvents_;
    CookieSink cookieSink_;
    std::unique_ptr<Share> share_;
    std::unordered_map<InternetHandle, std::unique_ptr<Entry>> entries_;
    InternetHandle nextHandle_ = 1;
};

// The instance behind SystemInternetApi(), for the program to configure.
CurlInternetApi& SystemCurlInternetApi();

} // namespace zefra::linux_backend
