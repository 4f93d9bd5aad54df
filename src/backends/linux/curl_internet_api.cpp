#include "backends/linux/curl_internet_api.h"

#include "backends/linux/cookie_domain.h"
#include "net/redirect.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <string>

namespace zefra::linux_backend {

namespace {

using Clock = std::chrono::steady_clock;

enum Kind { kInternetKind, kConnectionKind, kRequestKind };

// Body bytes held for the reader before the transfer pauses.
constexpr std::size_t kPendingLimit = 256 * 1024;
// libcurl's receive buffer: large, so that a fast peer costs few calls.
constexpr long kReceiveBufferSize = 256 * 1024;

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct ShareCleanup {
    void operator()(CURLSH* share) const { curl_share_cleanup(share); }
};

// The platform's proxy list: entries separated by blanks or ";", each "scheme=host:port"
// or "host:port". The entry for http (or the first without a scheme) is used.
Text HttpProxyFromList(const Text& list) {
    Text entry;
    std::size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == ';' || list[i] == '\t')) {
            ++i;
        }
        std::size_t end = i;
        while (end < list.size() && list[end] != ' ' && list[end] != ';' && list[end] != '\t') {
            ++end;
        }
        const Text item = list.substr(i, end - i);
        i = end;
        if (item.empty()) {
            continue;
        }
        const std::size_t equals = item.find('=');
        if (equals == Text::npos) {
            if (entry.empty()) {
                entry = item;
            }
        } else if (ToLowerAscii(item.substr(0, equals)) == "http") {
            if (equals + 1 < item.size()) {
                return "http://" + item.substr(equals + 1);
            }
            // "http=" followed by a blank: the address is the next item.
            while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) {
                ++i;
            }
            std::size_t next = i;
            while (next < list.size() && list[next] != ' ' && list[next] != ';') {
                ++next;
            }
            return next > i ? "http://" + list.substr(i, next - i) : Text();
        }
    }
    return entry.empty() ? Text() : "http://" + entry;
}

// A path that libcurl takes into a URL unchanged: printable ASCII without a fragment
// mark. Anything else goes on the wire as the exact request target.
bool IsPlainPath(const Text& path) {
    return std::all_of(path.begin(), path.end(),
                       [](char c) { return c > 0x20 && c < 0x7F && c != '#'; });
}

// The header text as libcurl's list, line for line in its order. An empty value is
// sent as "Name;" (libcurl's form for it: "Name:" alone would remove the header).
// libcurl's own Accept, Content-Type and Expect lines are switched off unless the text
// has them, so that nothing but the text, Host, User-Agent and the body's length is
// sent.
curl_slist* HeaderList(const Text& headers) {
    bool hasAccept = false;
    bool hasContentType = false;
    bool hasExpect = false;
    curl_slist* list = nullptr;
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        if (end == Text::npos) {
            end = headers.size();
        }
        std::string line = headers.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        hasAccept = hasAccept || StartsWithNoCase(line, "Accept:");
        hasContentType = hasContentType || StartsWithNoCase(line, "Content-Type:");
        hasExpect = hasExpect || StartsWithNoCase(line, "Expect:");
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos &&
            line.find_first_not_of(" \t", colon + 1) == std::string::npos) {
            line = line.substr(0, colon) + ";";
        }
        list = curl_slist_append(list, line.c_str());
    }
    for (const auto& [present, removal] :
         {std::pair{hasAccept, "Accept:"}, std::pair{hasContentType, "Content-Type:"},
          std::pair{hasExpect, "Expect:"}}) {
        if (!present) {
            list = curl_slist_append(list, removal);
        }
    }
    return list;
}

// The status of an HTTP status line ("HTTP/1.1 302 Found"), 0 when it has none.
long StatusOf(std::string_view line) {
    const std::size_t space = line.find(' ');
    long status = 0;
    for (std::size_t i = space == std::string_view::npos ? line.size() : space + 1;
         i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        status = status * 10 + (line[i] - '0');
    }
    return status;
}

void EnsureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct CurlInternetApi::Share {
    std::unique_ptr<CURLSH, ShareCleanup> handle{curl_share_init()};
};

struct CurlInternetApi::Entry {
    int kind = kInternetKind;
    // Internet and connection: what the requests below them need.
    Text userAgent;
    Text proxyUrl; // empty: direct
    Text host;
    int port = 80;
    // Request.
    Text verb;
    Text objectPath;
    Text version;
    Text headerText;
    std::unique_ptr<CURL, EasyCleanup> easy;
    std::unique_ptr<CURLM, MultiCleanup> multi;
    std::unique_ptr<curl_slist, ListCleanup> headerList;
    Text body;
    bool started = false;
    bool attached = false;
    bool done = false;
    bool paused = false;
    Clock::time_point lastActivity;
    std::string pending;
    std::size_t pendingOffset = 0;
    std::string rawHeaders; // of the last response seen: redirects and 1xx reset it
    // The response now arriving: its status, whether its header block has ended (what
    // comes after are a chunked body's trailers) and whether it redirects.
    long status = 0;
    bool headerBlockEnded = false;
    bool hasLocation = false;
    bool redirecting = false;
    long redirects = 0;

    std::size_t Available() const { return pending.size() - pendingOffset; }

    void Detach() {
        if (attached) {
            curl_multi_remove_handle(multi.get(), easy.get());
            attached = false;
        }
    }

    ~Entry() { Detach(); }

    // The verb and the body as libcurl takes them; on a followed redirect too, since a
    // finished transfer does not keep them.
    void ApplyMethod() {
        CURL* curl = easy.get();
        const Text upperVerb = ToUpperAscii(verb);
        if (verb.empty() || upperVerb == "GET") {
            curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        } else if (upperVerb == "POST" || !body.empty()) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        }
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST,
                         !verb.empty() && verb != "GET" && verb != "POST" ? verb.c_str() : nullptr);
        if (upperVerb == "HEAD") {
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        }
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* entry = static_cast<Entry*>(self);
        entry->lastActivity = Clock::now();
        if (entry->redirecting) {
            return size * count; // the body of a response that is followed is nobody's
        }
        if (entry->pendingOffset == entry->pending.size()) {
            entry->pending.clear();
            entry->pendingOffset = 0;
        } else if (entry->Available() >= kPendingLimit) {
            // libcurl keeps this piece and hands it over again once the reader has
            // caught up, so the buffer stays small however fast the peer sends.
            entry->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        entry->pending.append(data, size * count);
        entry->lastActivity = Clock::now();
        return size * count;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto* entry = static_cast<Entry*>(self);
        std::string_view line(data, size * count);
        entry->lastActivity = Clock::now();
        if (line.substr(0, 5) == "HTTP/") {
            entry->rawHeaders.clear();
            entry->status = StatusOf(line);
            entry->headerBlockEnded = false;
            entry->hasLocation = false;
            entry->redirecting = false;
        } else if (entry->headerBlockEnded) {
            return size * count; // a trailer: not part of the header block
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            entry->headerBlockEnded = true;
            entry->redirecting = IsFollowedRedirect(entry->status) && entry->hasLocation;
        } else if (StartsWithNoCase(line, "Location:")) {
            entry->hasLocation = true;
        }
        entry->rawHeaders.append(line);
        entry->rawHeaders.append("\r\n");
        return size * count;
    }
};

CurlInternetApi::CurlInternetApi(CurlSettings settings, EventPump* waitingEvents)
    : settings_(settings), waitingEvents_(waitingEvents) {
    EnsureCurlInitialised();
    share_ = std::make_unique<Share>();
    for (const auto data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_CONNECT}) {
        curl_share_setopt(share_->handle.get(), CURLSHOPT_SHARE, data);
    }
}

CurlInternetApi::~CurlInternetApi() {
    // Requests first: their easy handles refer to the share.
    entries_.clear();
}

void CurlInternetApi::SetCookieSink(CookieSink sink) {
    cookieSink_ = std::move(sink);
}

CurlInternetApi::Entry* CurlInternetApi::Find(InternetHandle handle, int kind) {
    const auto it = entries_.find(handle);
    return it == entries_.end() || it->second->kind != kind ? nullptr : it->second.get();
}

InternetHandle CurlInternetApi::Open(const Text& userAgent, InternetAccess access,
                                     const Text& proxyList) {
    auto entry = std::make_unique<Entry>();
    entry->kind = kInternetKind;
    entry->userAgent = userAgent;
    if (access == InternetAccess::Proxy) {
        entry->proxyUrl = HttpProxyFromList(proxyList);
        if (entry->proxyUrl.empty()) {
            return kNoInternetHandle;
        }
    }
    const InternetHandle handle = nextHandle_++;
    entries_.emplace(handle, std::move(entry));
    return handle;
}

InternetHandle CurlInternetApi::Connect(InternetHandle internet, const Text& host, int port) {
    const Entry* parent = Find(internet, kInternetKind);
    if (parent == nullptr || host.empty()) {
        return kNoInternetHandle;
    }
    auto entry = std::make_unique<Entry>();
    entry->kind = kConnectionKind;
    entry->userAgent = parent->userAgent;
    entry->proxyUrl = parent->proxyUrl;
    entry->host = host;
    // The port is a 16-bit number; 0 is the default HTTP port.
    const auto port16 = static_cast<std::uint16_t>(static_cast<unsigned>(port));
    entry->port = port16 == 0 ? 80 : port16;
    const InternetHandle handle = nextHandle_++;
    entries_.emplace(handle, std::move(entry));
    return handle;
}

InternetHandle CurlInternetApi::OpenRequest(InternetHandle connection, const Text& verb,
                                            const Text& objectPath, const Text& version) {
    const Entry* parent = Find(connection, kConnectionKind);
    if (parent == nullptr) {
        return kNoInternetHandle;
    }
    auto entry = std::make_unique<Entry>();
    entry->kind = kRequestKind;
    entry->userAgent = parent->userAgent;
    entry->proxyUrl = parent->proxyUrl;
    entry->host = parent->host;
    entry->port = parent->port;
    entry->verb = verb;
    entry->objectPath = objectPath.empty() ? Text("/") : objectPath;
    entry->version = version;
    entry->easy.reset(curl_easy_init());
    entry->multi.reset(curl_multi_init());
    if (!entry->easy || !entry->multi) {
        return kNoInternetHandle;
    }
    const InternetHandle handle = nextHandle_++;
    entries_.emplace(handle, std::move(entry));
    return handle;
}

bool CurlInternetApi::Send(InternetHandle request, const Text& headers, const Text& body) {
    Entry* entry = Find(request, kRequestKind);
    if (entry == nullptr || entry->started) {
        return false;
    }
    CURL* easy = entry->easy.get();
    entry->body = body;

    entry->headerText = headers;
    entry->headerList.reset(HeaderList(headers));

    const Text base = "http://" + entry->host + ":" + std::to_string(entry->port);
    if (IsPlainPath(entry->objectPath)) {
        curl_easy_setopt(easy, CURLOPT_URL, (base + entry->objectPath).c_str());
    } else {
        curl_easy_setopt(easy, CURLOPT_URL, (base + "/").c_str());
        // A proxy needs the absolute form, as libcurl writes it for a plain path.
        const Text target = entry->proxyUrl.empty()
                                ? entry->objectPath
                                : "http://" + entry->host +
                                      (entry->port == 80 ? "" : ":" + std::to_string(entry->port)) +
                                      entry->objectPath;
        curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, target.c_str());
    }

    entry->ApplyMethod();
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, entry->headerList.get());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, entry->userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // An empty proxy also keeps libcurl from reading one from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, entry->proxyUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings_.connectTimeout.count()));
    // Redirects are followed here, not by libcurl, which would send the text's body
    // lines on a request that a redirect turned into a GET (see FollowRedirect).
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // the in-memory cookie engine, shared
    curl_easy_setopt(easy, CURLOPT_SHARE, share_->handle.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Entry::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, entry);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Entry::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, entry);

    if (curl_multi_add_handle(entry->multi.get(), easy) != CURLM_OK) {
        return false;
    }
    entry->attached = true;
    entry->started = true;
    entry->lastActivity = Clock::now();
    // The request goes out now, as the platform's send does, not after the events that
    // the caller lets run before its first read (a repaint can take longer than the
    // whole answer). Without events only as long as eventInterval: a slow connection
    // goes on in the reads, which let events run.
    const auto deadline = Clock::now() + settings_.eventInterval;
    for (;;) {
        int running = 0;
        curl_multi_perform(entry->multi.get(), &running);
        long sent = 0;
        curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &sent);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (sent > 0 || running == 0 || left.count() <= 0) {
            break;
        }
        curl_multi_poll(entry->multi.get(), nullptr, 0, static_cast<int>(left.count()), nullptr);
    }
    return true;
}

std::size_t CurlInternetApi::Read(InternetHandle request, unsigned char* buffer,
                                  std::size_t capacity) {
    // Entries live on the heap: handlers that run below may open and close other
    // requests without moving this one.
    Entry* entry = Find(request, kRequestKind);
    if (entry == nullptr || !entry->started || capacity == 0) {
        return 0;
    }
    while (entry->Available() == 0 && !entry->done) {
        if (entry->paused) {
            entry->paused = false;
            curl_easy_pause(entry->easy.get(), CURLPAUSE_CONT);
            if (entry->Available() > 0) {
                break;
            }
        }
        int running = 0;
        curl_multi_perform(entry->multi.get(), &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(entry->multi.get(), &queued)) {
            if (message->msg == CURLMSG_DONE) {
                entry->done = !(message->data.result == CURLE_OK && entry->redirecting &&
                                FollowRedirect(*entry));
            }
        }
        if (entry->Available() > 0 || entry->done) {
            break;
        }
        // Silence counts once the connection stands; until then the connect
        // time-out of libcurl applies.
        curl_off_t connected = 0;
        curl_easy_getinfo(entry->easy.get(), CURLINFO_CONNECT_TIME_T, &connected);
        const auto silent = Clock::now() - entry->lastActivity;
        if (connected == 0) {
            entry->lastActivity = Clock::now();
        } else if (silent >= settings_.receiveTimeout) {
            entry->Detach();
            entry->done = true;
            break;
        }
        const auto wait = std::min<std::chrono::milliseconds>(
            settings_.eventInterval, std::chrono::duration_cast<std::chrono::milliseconds>(
                                         settings_.receiveTimeout - silent) +
                                         std::chrono::milliseconds(1));
        curl_multi_poll(entry->multi.get(), nullptr, 0,
                        static_cast<int>(std::max<long>(wait.count(), 1)), nullptr);
        if (waitingEvents_ != nullptr) {
            waitingEvents_->RunPending();
        }
    }
    const std::size_t count = std::min(capacity, entry->Available());
    std::memcpy(buffer, entry->pending.data() + entry->pendingOffset, count);
    entry->pendingOffset += count;
    return count;
}

bool CurlInternetApi::FollowRedirect(Entry& entry) {
    char* location = nullptr;
    curl_easy_getinfo(entry.easy.get(), CURLINFO_REDIRECT_URL, &location);
    if (location == nullptr || entry.redirects >= settings_.maxRedirects) {
        return false;
    }
    const std::string next = location;
    CURL* easy = entry.easy.get();
    entry.Detach();
    curl_easy_setopt(easy, CURLOPT_URL, next.c_str());
    curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, nullptr);
    if (RedirectTurnsIntoGet(entry.verb, entry.status)) {
        entry.verb = "GET";
        entry.body.clear();
        entry.headerText = WithoutBodyLines(entry.headerText);
        entry.headerList.reset(HeaderList(entry.headerText));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, entry.headerList.get());
    }
    entry.ApplyMethod();
    ++entry.redirects;
    entry.redirecting = false;
    entry.rawHeaders.clear();
    if (curl_multi_add_handle(entry.multi.get(), easy) != CURLM_OK) {
        return false;
    }
    entry.attached = true;
    entry.lastActivity = Clock::now();
    return true;
}

std::uint64_t CurlInternetApi::BodySizeHint(InternetHandle request) {
    const Entry* entry = Find(request, kRequestKind);
    if (entry == nullptr || !entry->started) {
        return 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(entry->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length > 0 ? static_cast<std::uint64_t>(length) : 0;
}

bool CurlInternetApi::QueryRawHeaders(InternetHandle request, char* buffer, std::size_t capacity) {
    const Entry* entry = Find(request, kRequestKind);
    if (entry == nullptr || entry->rawHeaders.empty() || entry->rawHeaders.size() + 1 > capacity) {
        return false;
    }
    std::memcpy(buffer, entry->rawHeaders.data(), entry->rawHeaders.size());
    buffer[entry->rawHeaders.size()] = '\0';
    return true;
}

bool CurlInternetApi::SetCookie(const Text& url, const Text& name, const Text& data) {
    const Text scheme = "http://";
    const Text host = url.compare(0, scheme.size(), scheme) == 0 ? url.substr(scheme.size()) : url;
    if (!CookieDomainMatches(host.substr(0, host.find('/')), data)) {
        return false;
    }
    if (cookieSink_) {
        cookieSink_(url, name, data);
    }
    return true;
}

void CurlInternetApi::Close(InternetHandle handle) {
    entries_.erase(handle);
}

} // namespace zefra::linux_backend
