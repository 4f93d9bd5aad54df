#include "backends/windows/wininet_internet_api.h"

#include "net/redirect.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <windows.h>
#include <wininet.h>

namespace zefra::windows_backend {

namespace {

// The port's handles are WinInet's.
HINTERNET FromPort(InternetHandle handle) {
    return reinterpret_cast<HINTERNET>(handle);
}

InternetHandle ToPort(HINTERNET handle) {
    return reinterpret_cast<InternetHandle>(handle);
}

// Owns a handle until it is handed to the caller of the port, or for good (the requests
// and connections of followed redirects).
struct InternetHandleCloser {
    void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using UniqueInternetHandle = std::unique_ptr<void, InternetHandleCloser>;

DWORD ClampToDword(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
}

// Reload from the server and leave nothing in the cache, so no answer ever comes out of
// it; redirects are this adapter's.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_AUTO_REDIRECT;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The list with the blanks after each "=" and around it removed.
Text ProxyListForWinInet(const Text& list) {
    Text out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        out += list[i];
        if (list[i] == '=') {
            while (i + 1 < list.size() && IsBlank(list[i + 1])) {
                ++i;
            }
        }
    }
    const std::size_t first = out.find_first_not_of(" \t");
    const std::size_t last = out.find_last_not_of(" \t");
    return first == Text::npos ? Text() : out.substr(first, last - first + 1);
}

// A header query's answer as text; empty when there is none. The size that a query
// without a buffer reports is trusted, its error code not (Wine leaves it unset).
std::string QueryText(HINTERNET request, DWORD query) {
    DWORD size = 0;
    if (HttpQueryInfoA(request, query, nullptr, &size, nullptr) || size == 0) {
        return {};
    }
    std::string text(size, '\0');
    if (!HttpQueryInfoA(request, query, text.data(), &size, nullptr)) {
        return {};
    }
    text.resize(std::min<std::size_t>(size, text.size()));
    return text;
}

DWORD StatusOf(HINTERNET request) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
        return 0;
    }
    return status;
}

// `relative` read against `base`, unencoded: the server's bytes go on as it wrote them.
std::string CombineUrl(const std::string& base, const std::string& relative) {
    std::string url(INTERNET_MAX_URL_LENGTH, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD size = ClampToDword(url.size());
        if (InternetCombineUrlA(base.c_str(), relative.c_str(), url.data(), &size, ICU_NO_ENCODE)) {
            url.resize(std::min<std::size_t>(size, url.size()));
            return url;
        }
        if (size <= url.size()) {
            break;
        }
        url.resize(size);
    }
    return {};
}

struct HttpAddress {
    Text host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
    Text objectPath; // path and query, without a fragment
};

// Only http addresses are followed.
bool CrackHttpUrl(const std::string& url, HttpAddress& address) {
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    if (url.empty() || !InternetCrackUrlA(url.c_str(), ClampToDword(url.size()), 0, &parts) ||
        parts.nScheme != INTERNET_SCHEME_HTTP || parts.dwHostNameLength == 0) {
        return false;
    }
    address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    address.port = parts.nPort == 0 ? INTERNET_DEFAULT_HTTP_PORT : parts.nPort;
    address.objectPath.assign(parts.lpszUrlPath != nullptr ? parts.lpszUrlPath : "",
                              parts.dwUrlPathLength);
    address.objectPath.append(parts.lpszExtraInfo != nullptr ? parts.lpszExtraInfo : "",
                              parts.dwExtraInfoLength);
    address.objectPath = address.objectPath.substr(0, address.objectPath.find('#'));
    if (address.objectPath.empty()) {
        address.objectPath = "/";
    }
    return true;
}

Text HttpUrl(const Text& host, INTERNET_PORT port, const Text& objectPath) {
    return "http://" + host + ":" + std::to_string(port) + objectPath;
}

} // namespace

struct WinInetInternetApi::Connection {
    InternetHandle internet = kNoInternetHandle;
    Text host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
};

struct WinInetInternetApi::Request {
    InternetHandle internet = kNoInternetHandle;
    InternetHandle connection = kNoInternetHandle;
    bool sent = false;
    Text url; // of the last request sent, for a relative Location
    Text verb;
    Text version;
    Text headers;
    Text body;
    int redirects = 0;
    // A redirect that was not followed: the body ends before it begins.
    bool ended = false;
    // The last followed redirect's; the request is closed before its connection.
    UniqueInternetHandle followedConnection;
    UniqueInternetHandle followed;
};

WinInetInternetApi::WinInetInternetApi(WinInetSettings settings) : settings_(settings) {}

WinInetInternetApi::~WinInetInternetApi() = default;

void WinInetInternetApi::ApplyTimeouts(void* handle) const {
    const auto toDword = [](std::chrono::milliseconds time) {
        return static_cast<DWORD>(std::clamp<long long>(time.count(), 0, MAXDWORD));
    };
    for (const auto& [option, time] :
         {std::pair{INTERNET_OPTION_CONNECT_TIMEOUT, settings_.connectTimeout},
          std::pair{INTERNET_OPTION_RECEIVE_TIMEOUT, settings_.receiveTimeout}}) {
        DWORD value = toDword(time);
        // A level that does not take an option inherits it from the one above.
        InternetSetOptionA(handle, option, &value, sizeof value);
    }
}

InternetHandle WinInetInternetApi::Open(const Text& userAgent, InternetAccess access,
                                        const Text& proxyList) {
    const bool proxy = access == InternetAccess::Proxy;
    const Text list = proxy ? ProxyListForWinInet(proxyList) : Text();
    UniqueInternetHandle internet(InternetOpenA(
        userAgent.c_str(), proxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
        proxy ? list.c_str() : nullptr, nullptr, 0));
    if (!internet) {
        return kNoInternetHandle;
    }
    ApplyTimeouts(internet.get());
    return ToPort(internet.release());
}

InternetHandle WinInetInternetApi::Connect(InternetHandle internet, const Text& host, int port) {
    // The port is a 16-bit number; 0 is the default HTTP port.
    const auto port16 = static_cast<INTERNET_PORT>(static_cast<unsigned>(port));
    const INTERNET_PORT effectivePort = port16 == 0 ? INTERNET_DEFAULT_HTTP_PORT : port16;
    UniqueInternetHandle connection(InternetConnectA(FromPort(internet), host.c_str(),
                                                     effectivePort, nullptr, nullptr,
                                                     INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) {
        return kNoInternetHandle;
    }
    ApplyTimeouts(connection.get());
    const InternetHandle handle = ToPort(connection.release());
    connections_[handle] = Connection{internet, host, effectivePort};
    return handle;
}

InternetHandle WinInetInternetApi::OpenRequest(InternetHandle connection, const Text& verb,
                                               const Text& objectPath, const Text& version) {
    const auto parent = connections_.find(connection);
    if (parent == connections_.end()) {
        return kNoInternetHandle;
    }
    UniqueInternetHandle request(HttpOpenRequestA(
        FromPort(connection), verb.empty() ? nullptr : verb.c_str(), objectPath.c_str(),
        version.empty() ? nullptr : version.c_str(), nullptr, nullptr, kRequestFlags, 0));
    if (!request) {
        return kNoInternetHandle;
    }
    ApplyTimeouts(request.get());
    auto state = std::make_unique<Request>();
    state->internet = parent->second.internet;
    state->connection = connection;
    state->url = HttpUrl(parent->second.host, parent->second.port,
                         objectPath.empty() ? Text("/") : objectPath);
    state->verb = verb;
    state->version = version;
    const InternetHandle handle = ToPort(request.release());
    requests_[handle] = std::move(state);
    return handle;
}

void* WinInetInternetApi::Answering(InternetHandle request) const {
    const auto it = requests_.find(request);
    return it != requests_.end() && it->second->followed ? it->second->followed.get()
                                                         : FromPort(request);
}

bool WinInetInternetApi::Send(InternetHandle request, const Text& headers, const Text& body) {
    const auto it = requests_.find(request);
    if (it == requests_.end() || it->second->sent) {
        return false;
    }
    Request& state = *it->second;
    state.sent = true;
    state.headers = headers;
    state.body = body;
    if (!HttpSendRequestA(FromPort(request), state.headers.empty() ? nullptr : state.headers.data(),
                          ClampToDword(state.headers.size()),
                          state.body.empty() ? nullptr : state.body.data(),
                          ClampToDword(state.body.size()))) {
        return false;
    }
    for (;;) {
        HINTERNET answering = Answering(request);
        const DWORD status = StatusOf(answering);
        const std::string location =
            IsFollowedRedirect(status) ? QueryText(answering, HTTP_QUERY_LOCATION) : std::string();
        // A redirect without an address is an answer like any other.
        if (location.empty()) {
            return true;
        }
        if (!FollowRedirect(state, status, location)) {
            return false;
        }
    }
}

bool WinInetInternetApi::FollowRedirect(Request& state, unsigned long status,
                                        const Text& location) {
    const std::string target = CombineUrl(state.url, location);
    HttpAddress address;
    if (state.redirects >= settings_.maxRedirects || !CrackHttpUrl(target, address)) {
        state.ended = true;
        return false;
    }
    ++state.redirects;
    if (RedirectTurnsIntoGet(state.verb, static_cast<long>(status))) {
        state.verb = "GET";
        state.body.clear();
        state.headers = WithoutBodyLines(state.headers);
    }
    // The previous hop goes first: a request before its connection.
    state.followed.reset();
    state.followedConnection.reset(InternetConnectA(FromPort(state.internet), address.host.c_str(),
                                                    address.port, nullptr, nullptr,
                                                    INTERNET_SERVICE_HTTP, 0, 0));
    if (!state.followedConnection) {
        state.ended = true;
        return false;
    }
    ApplyTimeouts(state.followedConnection.get());
    state.followed.reset(HttpOpenRequestA(
        state.followedConnection.get(), state.verb.empty() ? nullptr : state.verb.c_str(),
        address.objectPath.c_str(), state.version.empty() ? nullptr : state.version.c_str(),
        nullptr, nullptr, kRequestFlags, 0));
    if (!state.followed) {
        state.ended = true;
        return false;
    }
    ApplyTimeouts(state.followed.get());
    state.url = HttpUrl(address.host, address.port, address.objectPath);
    // A failed send leaves nothing to read and no header block, as on the first request.
    return HttpSendRequestA(
               state.followed.get(), state.headers.empty() ? nullptr : state.headers.data(),
               ClampToDword(state.headers.size()), state.body.empty() ? nullptr : state.body.data(),
               ClampToDword(state.body.size())) != FALSE;
}

// InternetReadFile alone would wait until the whole buffer is filled; asking what is
// there first (which waits only while nothing is) lets a read return what has arrived.
std::size_t WinInetInternetApi::Read(InternetHandle request, unsigned char* buffer,
                                     std::size_t capacity) {
    const auto it = requests_.find(request);
    if (capacity == 0 || (it != requests_.end() && it->second->ended)) {
        return 0;
    }
    HINTERNET answering = Answering(request);
    DWORD available = 0;
    if (!InternetQueryDataAvailable(answering, &available, 0, 0) || available == 0) {
        return 0;
    }
    DWORD count = 0;
    // Bytes that a failing read reports were read all the same; the next read ends.
    InternetReadFile(answering, buffer, std::min(available, ClampToDword(capacity)), &count);
    return std::min<std::size_t>(count, capacity);
}

std::uint64_t WinInetInternetApi::BodySizeHint(InternetHandle request) {
    // As text: the numeric form of the query is 32 bits wide.
    const std::string text = QueryText(Answering(request), HTTP_QUERY_CONTENT_LENGTH);
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    return error == std::errc() && end != text.data() ? length : 0;
}

// After a failed send there is no response, but WinInet may still answer the query
// (Wine gives "\r\n"); only a block that begins with a status line counts.
bool WinInetInternetApi::QueryRawHeaders(InternetHandle request, char* buffer,
                                         std::size_t capacity) {
    const std::string block = QueryText(Answering(request), HTTP_QUERY_RAW_HEADERS_CRLF);
    if (block.compare(0, 5, "HTTP/") != 0 || block.size() + 1 > capacity) {
        return false;
    }
    std::memcpy(buffer, block.data(), block.size());
    buffer[block.size()] = '\0';
    return true;
}

bool WinInetInternetApi::SetCookie(const Text& url, const Text& name, const Text& data) {
    return InternetSetCookieA(url.c_str(), name.empty() ? nullptr : name.c_str(), data.c_str()) !=
           FALSE;
}

void WinInetInternetApi::Close(InternetHandle handle) {
    if (handle == kNoInternetHandle) {
        return;
    }
    // WinInet closes the handles below a closed one and may hand their values out again,
    // so their records go with it; the followed requests are closed first, while their
    // parent still stands.
    std::erase_if(requests_, [handle](const auto& entry) {
        return entry.first == handle || entry.second->connection == handle ||
               entry.second->internet == handle;
    });
    std::erase_if(connections_, [handle](const auto& entry) {
        return entry.first == handle || entry.second.internet == handle;
    });
    InternetCloseHandle(FromPort(handle));
}

} // namespace zefra::windows_backend
