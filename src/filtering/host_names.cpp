/*
 * Extracts hosts from addresses and compares them. AsciiLower normalises case, and HostOfAddress
 * cuts the host out of an absolute address. IsDomainOrSubdomain tests suffixes that start at a
 * label. SiteOf reduces a host to its site through a short table of second-level suffixes.
 */
#include "filtering/host_names.h"

#include <algorithm>
#include <array>

namespace zefra {

namespace {

constexpr std::array<std::string_view, 32> kSecondLevelSuffixes = {
    "com.cn", "net.cn", "org.cn", "gov.cn", "edu.cn", "ac.cn",  "com.hk", "net.hk",
    "org.hk", "com.tw", "net.tw", "org.tw", "com.mo", "co.uk",  "org.uk", "ac.uk",
    "co.jp",  "ne.jp",  "or.jp",  "com.au", "net.au", "org.au", "co.kr",  "com.sg",
    "com.my", "co.nz",  "com.br", "co.in",  "com.vn", "co.th",  "com.ph", "com.tr",
};

// A leading bracket means IPv6, and only digits and dots means IPv4; an empty host also passes, so
// SiteOf returns it empty.
bool IsIpAddress(std::string_view host) {
    return host.starts_with('[') || std::all_of(host.begin(), host.end(), [](char c) {
               return (c >= '0' && c <= '9') || c == '.';
           });
}

} // namespace

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

std::string HostOfAddress(std::string_view address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) {
        return {};
    }
    std::string_view rest = address.substr(scheme + 3);
    rest = rest.substr(0, std::min(rest.find_first_of("/?#"), rest.size()));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    if (rest.starts_with('[')) {
        // An unclosed "[" leaves nothing, because npos + 1 wraps to 0.
        rest = rest.substr(0, std::min(rest.find(']') + 1, rest.size()));
    } else {
        rest = rest.substr(0, std::min(rest.find(':'), rest.size()));
    }
    std::string host = AsciiLower(rest);
    if (host.ends_with('.')) {
        host.pop_back(); // "example.com." names example.com
    }
    return host;
}

bool IsDomainOrSubdomain(std::string_view host, std::string_view domain) {
    if (domain.empty() || !host.ends_with(domain)) {
        return false;
    }
    // The match must begin at a label: "ads.example.com" is under "example.com", but
    // "badexample.com" is not.
    return host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.';
}

std::string_view SiteOf(std::string_view host) {
    if (IsIpAddress(host)) {
        return host;
    }
    const std::size_t last = host.rfind('.');
    // A single label such as "localhost", or one behind a leading dot such as ".com", is its own
    // site.
    if (last == std::string_view::npos || last == 0) {
        return host;
    }
    const std::size_t second = host.rfind('.', last - 1);
    if (second == std::string_view::npos) {
        return host;
    }
    const std::string_view lastTwo = host.substr(second + 1);
    if (std::find(kSecondLevelSuffixes.begin(), kSecondLevelSuffixes.end(), lastTwo) ==
        kSecondLevelSuffixes.end()) {
        return lastTwo;
    }
    // "shop.example.co.uk" finds "co.uk" in the table and keeps three labels, "example.co.uk";
    // with no third label, as in "example.co.uk" itself or ".co.uk", the whole host is returned.
    const std::size_t third = second == 0 ? std::string_view::npos : host.rfind('.', second - 1);
    return third == std::string_view::npos ? host : host.substr(third + 1);
}

} // namespace zefra
