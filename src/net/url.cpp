#include "net/url.h"

namespace zefra {

namespace {

constexpr char kScheme[] = "http://";
constexpr int kSchemeLength = 7;
constexpr int kDefaultPort = 80;

} // namespace

Text UrlHost(const Text& url, bool withPort) {
    const int scheme = FindText(url, kScheme);
    const int start = scheme == -1 ? 1 : scheme + kSchemeLength;
    const int slash = FindText(url, "/", start);
    Text host = slash == -1 ? MidText(url, start, static_cast<int>(url.size()) - start + 1)
                            : MidText(url, start, slash - start);
    if (!withPort) {
        const int colon = FindText(host, ":");
        if (colon != -1) {
            host = LeftText(host, colon - 1);
        }
    }
    return ToLowerAscii(host);
}

int UrlPort(const Text& url) {
    const Text host = UrlHost(url, true);
    const int colon = FindText(host, ":");
    if (colon == -1) {
        return kDefaultPort;
    }
    return TruncateToInt32(ReadNumber(MidText(host, colon + 1, static_cast<int>(host.size()))));
}

Text UrlObjectPath(const Text& url) {
    const Text host = UrlHost(url, false);
    const int at = FindTextNoCase(url, host);
    const int slash = FindText(url, "/", at);
    return slash == -1 ? Text("/") : MidText(url, slash, static_cast<int>(url.size()));
}

bool IsWebAddress(const Text& address) {
    std::size_t begin = 0;
    std::size_t end = address.size();
    while (begin < end && static_cast<unsigned char>(address[begin]) <= 0x20) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(address[end - 1]) <= 0x20) {
        --end;
    }
    Text scheme;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = address[i];
        if (c == '\t' || c == '\n' || c == '\r') {
            continue;
        }
        if (c == ':') {
            const Text lower = ToLowerAscii(scheme);
            return lower == "http" || lower == "https";
        }
        scheme.push_back(c);
        if (scheme.size() > 5) {
            return false;
        }
    }
    return false;
}

} // namespace zefra
