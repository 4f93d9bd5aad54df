// The host names that the filters compare: an address's host, a domain and its
// subdomains, and whether two hosts belong to one site (for "third-party").
#pragma once

#include <string>
#include <string_view>

namespace zefra {

// `text` with the ASCII capitals in lower case: how addresses, domains and options are
// compared (the engines send hosts in lower case and punycode).
std::string AsciiLower(std::string_view text);

// The host of an absolute address ("scheme://[user@]host[:port]/..."), in lower case;
// empty for an address without one. IPv6 hosts keep their brackets.
std::string HostOfAddress(std::string_view address);

// Whether `host` is `domain` or one of its subdomains.
bool IsDomainOrSubdomain(std::string_view host, std::string_view domain);

// The site of a host: its last two labels, or three where the last two are one of the
// common second-level public suffixes ("com.cn", "co.uk", ...); an IP address whole.
// A short table, not the whole public suffix list: a host under a suffix it lacks
// counts as its last two labels.
std::string_view SiteOf(std::string_view host);

} // namespace zefra
