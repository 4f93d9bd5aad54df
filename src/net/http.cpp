#include "net/http.h"

#include "net/url.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

namespace zefra {

namespace {

constexpr char kAcceptLine[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*";
constexpr char kAcceptLanguageLine[] = "Accept-Language: zh-cn";
constexpr char kContentTypeLine[] = "Content-Type: application/x-www-form-urlencoded";
constexpr char kLineEnd[] = "\r\n";
constexpr char kSetCookie[] = "Set-Cookie: ";
constexpr int kSetCookieLength = 12;
constexpr char kFullWidthSpace[] = "\xA1\xA1";

// Appends `line` unless `name` (with its colon and space) occurs anywhere in the
// header text, in any ASCII letter case. Nothing is inserted before the line, so a
// last line without CR LF is joined to it.
void AppendUnlessPresent(Text& headers, const char* name, const Text& line) {
    if (FindTextNoCase(headers, name) == -1) {
        headers += line;
        headers += kLineEnd;
    }
}

// Collects a body as it arrives, holding at most about twice its size at any moment.
// Growing one buffer by doubling would copy it over and over and hold up to three
// times the body while it moves. So the bytes go straight into one buffer as long as
// the announced length holds, and into blocks beyond it (or without an announcement),
// which are joined once at the end.
class BodyCollector {
public:
    // Before the first bytes. A length beyond what can be had is only a wish of the
    // server: the body then arrives in blocks.
    void Announce(std::uint64_t length) {
        constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 30;
        if (length == 0 || length > kMaxReserve) {
            return;
        }
        try {
            head_.reserve(static_cast<std::size_t>(length));
        } catch (const std::bad_alloc&) {
        }
    }

    void Append(const unsigned char* data, std::size_t count) {
        if (blocks_.empty() && head_.capacity() - head_.size() >= count) {
            head_.insert(head_.end(), data, data + count);
            return;
        }
        size_ += count;
        while (count > 0) {
            if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
                blocks_.emplace_back().reserve(kBlockSize);
            }
            Bytes& block = blocks_.back();
            const std::size_t n = std::min(count, block.capacity() - block.size());
            block.insert(block.end(), data, data + n);
            data += n;
            count -= n;
        }
    }

    Bytes Take() {
        if (blocks_.empty()) {
            return std::move(head_);
        }
        Bytes body = std::move(head_);
        body.reserve(body.size() + size_);
        for (Bytes& block : blocks_) {
            body.insert(body.end(), block.begin(), block.end());
            Bytes().swap(block); // gone as soon as it is copied
        }
        blocks_.clear();
        return body;
    }

private:
    static constexpr std::size_t kBlockSize = 256 * 1024;
    Bytes head_;
    std::vector<Bytes> blocks_;
    std::size_t size_ = 0; // in blocks
};

bool IsBlankProxy(const Text& proxy) {
    return ReplaceAllText(ReplaceAllText(proxy, " ", ""), kFullWidthSpace, "").empty();
}

// Hands every line that holds "Set-Cookie: " to the cookie store: the first 12 bytes
// of the line go, whatever they are, and the rest splits at its first "=". Events run
// after every line.
void HandOverCookies(HttpPorts ports, const Text& block, const Text& host) {
    const Text cookieUrl = "http://" + host;
    std::size_t start = 0;
    while (start < block.size()) {
        const std::size_t newline = block.find('\n', start);
        const std::size_t end = newline == Text::npos ? block.size() : newline;
        std::size_t lineEnd = end;
        if (newline != Text::npos && lineEnd > start && block[lineEnd - 1] == '\r') {
            --lineEnd;
        }
        const Text line = block.substr(start, lineEnd - start);
        if (FindTextNoCase(line, kSetCookie) != -1) {
            const Text rest = MidText(line, kSetCookieLength + 1, static_cast<int>(line.size()));
            const int equals = FindText(rest, "=");
            if (equals == -1) {
                ports.internet.SetCookie(cookieUrl, Text(), rest);
            } else {
                ports.internet.SetCookie(cookieUrl, LeftText(rest, equals - 1),
                                         MidText(rest, equals + 1, static_cast<int>(rest.size())));
            }
        }
        ports.events.RunPending();
        start = end + 1;
    }
}

} // namespace

const Bytes& HttpFetchFailure() {
    static const Bytes failure(255, 0);
    return failure;
}

Text HttpFetchText(HttpPorts ports, const Text& url, const Text& method, const Text& proxy,
                   Text* requestHeaders, const Text& postData, Text* responseHeaders) {
    return TextFromBytes(
        HttpFetch(ports, url, method, proxy, requestHeaders, postData, responseHeaders));
}

Bytes HttpFetch(HttpPorts ports, const Text& url, const Text& method, const Text& proxy,
                Text* requestHeaders, const Text& postData, Text* responseHeaders) {
    InternetApi& net = ports.internet;
    Text ownRequestHeaders;
    Text ownResponseHeaders;
    Text& headers = requestHeaders != nullptr ? *requestHeaders : ownRequestHeaders;
    Text& response = responseHeaders != nullptr ? *responseHeaders : ownResponseHeaders;

    const Text objectPath = UrlObjectPath(url);
    const Text host = UrlHost(url);

    const InternetHandle internet =
        IsBlankProxy(proxy) ? net.Open(kUserAgent, InternetAccess::Direct, Text())
                            : net.Open(kUserAgent, InternetAccess::Proxy, "http=" + proxy);
    if (internet == kNoInternetHandle) {
        return HttpFetchFailure();
    }
    const InternetHandle connection = net.Connect(internet, host, UrlPort(url));
    if (connection == kNoInternetHandle) {
        net.Close(internet);
        return HttpFetchFailure();
    }
    const InternetHandle request = net.OpenRequest(connection, method, objectPath, kHttpVersion);
    if (request == kNoInternetHandle) {
        net.Close(connection);
        net.Close(internet);
        return HttpFetchFailure();
    }

    AppendUnlessPresent(headers, "Accept: ", kAcceptLine);
    AppendUnlessPresent(headers, "Referer: ", "Referer: " + url);
    AppendUnlessPresent(headers, "Accept-Language: ", kAcceptLanguageLine);

    const Text verb = ToUpperAscii(method);
    if (method.empty() || verb == "GET") {
        net.Send(request, headers, Text());
    } else if (verb == "POST") {
        const Text body = TextUpToZero(postData);
        if (!body.empty()) {
            AppendUnlessPresent(headers, "Content-Type: ", kContentTypeLine);
            headers += "Content-Length: " + std::to_string(body.size()) + kLineEnd;
        }
        net.Send(request, headers, body);
    } else {
        net.Close(request);
        net.Close(connection);
        net.Close(internet);
        return HttpFetchFailure();
    }

    BodyCollector collector;
    std::array<unsigned char, kBodyReadSize> buffer{};
    for (bool first = true;; first = false) {
        ports.events.RunPending();
        const std::size_t count =
            std::min(net.Read(request, buffer.data(), buffer.size()), buffer.size());
        if (count == 0) {
            break;
        }
        if (first) {
            collector.Announce(net.BodySizeHint(request));
        }
        collector.Append(buffer.data(), count);
    }
    Bytes body = collector.Take();

    Text block(kResponseHeaderCapacity, ' ');
    net.QueryRawHeaders(request, block.data(), block.size());
    response = TextUpToZero(block);

    net.Close(request);
    net.Close(connection);
    net.Close(internet);

    if (FindTextNoCase(response, kSetCookie) != -1) {
        // A copy: handlers that run during the hand-over may change the caller's text.
        const Text copy = response;
        HandOverCookies(ports, copy, host);
    }
    return body;
}

} // namespace zefra
