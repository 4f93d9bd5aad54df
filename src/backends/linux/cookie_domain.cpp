/*
 * Decides whether a cookie's attributes allow it to be stored for a host. Only the first Domain
 * attribute after the first ";" counts, and a Domain without "=" does not. Host and domain are
 * compared in lowercase, with one leading dot removed from the domain.
 */
#include "backends/linux/cookie_domain.h"

#include <algorithm>

namespace zefra::linux_backend {

namespace {

Text Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return Text(text.substr(first, last - first + 1));
}

bool IsIpAddress(const Text& host) {
    return !host.empty() &&
           (host.front() == '[' || std::all_of(host.begin(), host.end(), [](char c) {
                return (c >= '0' && c <= '9') || c == '.';
            }));
}

} // namespace

bool CookieDomainMatches(const Text& host, const Text& data) {
    const Text lowerHost = ToLowerAscii(host);
    std::size_t start = data.find(';');
    while (start != Text::npos) {
        const std::size_t end = data.find(';', start + 1);
        const Text attribute = Trim(std::string_view(data).substr(
            start + 1, end == Text::npos ? Text::npos : end - start - 1));
        const std::size_t equals = attribute.find('=');
        if (ToLowerAscii(Trim(attribute.substr(0, equals))) == "domain" && equals != Text::npos) {
            Text domain = ToLowerAscii(Trim(attribute.substr(equals + 1)));
            if (!domain.empty() && domain.front() == '.') {
                domain.erase(0, 1);
            }
            if (domain.empty()) {
                return true; // an empty Domain attribute is ignored, as browsers do
            }
            if (lowerHost == domain) {
                return true;
            }
            return !IsIpAddress(lowerHost) && lowerHost.size() > domain.size() &&
                   lowerHost.compare(lowerHost.size() - domain.size(), domain.size(), domain) ==
                       0 &&
                   lowerHost[lowerHost.size() - domain.size() - 1] == '.';
        }
        start = end;
    }
    // With no Domain attribute, the cookie belongs to the host alone and is accepted.
    return true;
}

} // namespace zefra::linux_backend
