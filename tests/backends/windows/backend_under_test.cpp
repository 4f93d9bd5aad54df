#include "contract/backend_under_test.h"

#include "backends/windows/wininet_internet_api.h"

#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>
#include <wininet.h>

namespace zefra::testing {

namespace {

// The cookie's value as the store gives it back: its data up to the first attribute.
std::string CookiePair(const Text& name, const Text& data) {
    const std::string value = data.substr(0, data.find(';'));
    return name.empty() ? value : name + "=" + value;
}

// What WinInet's cookie store holds for `url`, as "a=1; b=2".
std::string StoredCookies(const Text& url) {
    DWORD size = 0;
    if (!InternetGetCookieA(url.c_str(), nullptr, nullptr, &size) || size == 0) {
        return {};
    }
    std::string cookies(size, '\0');
    if (!InternetGetCookieA(url.c_str(), nullptr, cookies.data(), &size)) {
        return {};
    }
    return cookies.c_str();
}

bool HoldsPair(const std::string& cookies, const std::string& pair) {
    for (std::size_t start = 0; start <= cookies.size();) {
        const std::size_t end = std::min(cookies.find("; ", start), cookies.size());
        if (cookies.compare(start, end - start, pair) == 0) {
            return true;
        }
        start = end + 2;
    }
    return false;
}

// WinInet with short time-outs. A cookie counts as handed over when SetCookie accepted
// it and the store gives it back for its address.
class WinInetStackUnderTest final : public HttpStackUnderTest, private InternetApi {
public:
    // WinInet's cookie store is the process's: each stack starts a session of its own,
    // without the session cookies of the tests before, as a stack of its own would.
    WinInetStackUnderTest() {
        InternetSetOptionA(nullptr, INTERNET_OPTION_END_BROWSER_SESSION, nullptr, 0);
    }

    InternetApi& Internet() override { return *this; }

    std::vector<std::string> HandedOverCookies() override {
        std::vector<std::string> stored;
        for (const Accepted& cookie : accepted_) {
            if (HoldsPair(StoredCookies(cookie.url), CookiePair(cookie.name, cookie.data))) {
                stored.push_back(cookie.url + " | " + cookie.name + " | " + cookie.data);
            }
        }
        return stored;
    }

private:
    struct Accepted {
        Text url;
        Text name;
        Text data;
    };

    static windows_backend::WinInetSettings Settings() {
        windows_backend::WinInetSettings settings;
        settings.connectTimeout = std::chrono::milliseconds(2000);
        settings.receiveTimeout = std::chrono::milliseconds(400);
        return settings;
    }

    InternetHandle Open(const Text& userAgent, InternetAccess access,
                        const Text& proxyList) override {
        return internet_.Open(userAgent, access, proxyList);
    }
    InternetHandle Connect(InternetHandle internet, const Text& host, int port) override {
        return internet_.Connect(internet, host, port);
    }
    InternetHandle OpenRequest(InternetHandle connection, const Text& verb, const Text& objectPath,
                               const Text& version) override {
        return internet_.OpenRequest(connection, verb, objectPath, version);
    }
    bool Send(InternetHandle request, const Text& headers, const Text& body) override {
        return internet_.Send(request, headers, body);
    }
    std::size_t Read(InternetHandle request, unsigned char* buffer, std::size_t capacity) override {
        return internet_.Read(request, buffer, capacity);
    }
    std::uint64_t BodySizeHint(InternetHandle request) override {
        return internet_.BodySizeHint(request);
    }
    bool QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) override {
        return internet_.QueryRawHeaders(request, buffer, capacity);
    }
    bool SetCookie(const Text& url, const Text& name, const Text& data) override {
        const bool accepted = internet_.SetCookie(url, name, data);
        if (accepted) {
            accepted_.push_back({url, name, data});
        }
        return accepted;
    }
    void Close(InternetHandle handle) override { internet_.Close(handle); }

    windows_backend::WinInetInternetApi internet_{Settings()};
    std::vector<Accepted> accepted_;
};

} // namespace

// Synchronous WinInet cannot run events while a read waits, so `waitingEvents` goes
// unused; the request routine still runs them between reads.
std::unique_ptr<HttpStackUnderTest> MakeHttpStackUnderTest(EventPump*) {
    return std::make_unique<WinInetStackUnderTest>();
}

// The rewrites of WinInet as Wine has it:
//  - blanks in the object path go out as "%20";
//  - a proxy request's absolute address names the default port (":80");
//  - Host and User-Agent come first, unless the caller gave them;
//  - "Pragma: no-cache" is added (the no-cache request flag), and "Cache-Control:
//    no-cache" too on a request that may carry a body;
//  - a Content-Length line of the stack's own (the empty body of a POST) is placed after
//    Host; a caller's Content-Length keeps its place, with the value the stack counts;
//  - values lose the blanks around them, and a header line without a value gets a blank
//    after its colon;
//  - of header lines with the same name, the last one's value stands in the first one's
//    place.
// The comparable form: the request target as Wine writes it, then Host, User-Agent, the
// other lines but the two no-cache lines in their order (each name once, with its last
// value, "Name: value" or "Name:"), Content-Length last.
std::string ComparableRequest(const std::string& request) {
    const std::size_t headEnd = request.find("\r\n\r\n");
    const std::string head = request.substr(0, headEnd);

    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    const std::size_t targetStart = requestLine.find(' ') + 1;
    const std::size_t targetEnd = requestLine.rfind(' ');
    if (targetStart != 0 && targetEnd != std::string::npos && targetEnd > targetStart) {
        std::string target = requestLine.substr(targetStart, targetEnd - targetStart);
        for (std::size_t at = target.find(' '); at != std::string::npos; at = target.find(' ')) {
            target.replace(at, 1, "%20");
        }
        if (target.starts_with("http://")) {
            const std::size_t hostEnd = std::min(target.find('/', 7), target.size());
            if (target.compare(hostEnd - 3, 3, ":80") == 0) {
                target.erase(hostEnd - 3, 3);
            }
        }
        requestLine.replace(targetStart, targetEnd - targetStart, target);
    }

    struct Header {
        std::string name;
        std::string key; // the name in lower case
        std::string value;
    };
    std::vector<Header> headers;
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? lineEnd : lineEnd - start);
        const std::size_t colon = std::min(line.find(':'), line.size());
        Header header{line.substr(0, colon), ToLowerAscii(line.substr(0, colon)),
                      colon < line.size() ? line.substr(colon + 1) : ""};
        header.value.erase(0, header.value.find_first_not_of(' '));
        header.value.erase(header.value.find_last_not_of(' ') + 1);
        if ((header.key == "pragma" || header.key == "cache-control") &&
            header.value == "no-cache") {
            continue;
        }
        const auto same = std::find_if(headers.begin(), headers.end(),
                                       [&](const Header& h) { return h.key == header.key; });
        if (same != headers.end()) {
            same->value = header.value;
        } else {
            headers.push_back(header);
        }
    }
    std::stable_partition(headers.begin(), headers.end(),
                          [](const Header& h) { return h.key == "host"; });
    std::stable_partition(headers.begin(), headers.end(),
                          [](const Header& h) { return h.key != "content-length"; });
    const auto agent = std::find_if(headers.begin(), headers.end(),
                                    [](const Header& h) { return h.key == "user-agent"; });
    if (agent != headers.end() && !headers.empty()) {
        std::rotate(headers.begin() + (headers.front().key == "host" ? 1 : 0), agent, agent + 1);
    }

    std::string comparable = requestLine;
    for (const Header& header : headers) {
        comparable += "\r\n" + header.name + ":" + (header.value.empty() ? "" : " ") + header.value;
    }
    if (headEnd != std::string::npos) {
        comparable += "\r\n\r\n" + request.substr(headEnd + 4);
    }
    return comparable;
}

// Wine's 936 table (Windows' own may read these as the other backends do).
bool HasCodePageDifference(CodePageDifference difference) {
    return difference == CodePageDifference::LeadByteTakesAnyNextByte;
}

} // namespace zefra::testing
