#include "filtering/request_filter.h"

#include "filtering/host_names.h"

#include <algorithm>
#include <string>

namespace zefra {

namespace {

bool IsTokenCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%';
}

// Characters that "^" does not stand for.
bool IsAddressWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '%';
}

std::uint64_t TokenHash(std::string_view token) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : token) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

// The token that every address the rule matches must hold whole: the longest run of
// token characters that a wildcard does not touch and that nothing but a separator can
// continue. None (0) where the pattern has no such run.
std::uint64_t RuleToken(const NetworkRule& rule) {
    std::string lower = rule.pattern;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    std::string_view best;
    for (std::size_t i = 0; i < lower.size();) {
        if (!IsTokenCharacter(lower[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < lower.size() && IsTokenCharacter(lower[end])) {
            ++end;
        }
        const bool boundedBefore =
            i == 0 ? (rule.domainAnchor || rule.startAnchor) : lower[i - 1] != '*';
        const bool boundedAfter = end == lower.size() ? rule.endAnchor : lower[end] != '*';
        if (boundedBefore && boundedAfter && end - i > best.size() && end - i >= 2) {
            best = std::string_view(lower).substr(i, end - i);
        }
        i = end;
    }
    return best.empty() ? 0 : TokenHash(best);
}

// One segment of a pattern (no "*") at `at`; "^" at the segment's end may stand for the
// address's end when `mayEnd`. The length matched, or npos.
std::size_t SegmentAt(std::string_view segment, std::string_view text, std::size_t at,
                      bool mayEnd) {
    for (std::size_t k = 0; k < segment.size(); ++k) {
        const char p = segment[k];
        if (at + k == text.size()) {
            return p == '^' && mayEnd && k + 1 == segment.size() ? k : std::string_view::npos;
        }
        const char c = text[at + k];
        if (p == '^' ? IsAddressWordCharacter(c) : p != c) {
            return std::string_view::npos;
        }
    }
    return segment.size();
}

// The pattern from `at` on: its first segment there when `anchored`, anywhere after
// otherwise; the last segment at the end when `endAnchor`. Segments are taken leftmost,
// which for patterns of literal segments and "*" finds a match whenever there is one.
bool MatchFrom(std::string_view pattern, std::string_view text, std::size_t at, bool anchored,
               bool endAnchor) {
    std::vector<std::string_view> segments;
    for (std::size_t start = 0;;) {
        const std::size_t star = pattern.find('*', start);
        segments.push_back(pattern.substr(start, star - start));
        if (star == std::string_view::npos) {
            break;
        }
        start = star + 1;
    }
    std::size_t position = at;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const std::string_view segment = segments[s];
        const bool last = s + 1 == segments.size();
        const bool fixed = s == 0 && anchored;
        if (last && endAnchor) {
            if (fixed) {
                const std::size_t length = SegmentAt(segment, text, position, true);
                return length != std::string_view::npos && position + length == text.size();
            }
            // The last segment ends at the address's end; a trailing "^" may stand for it.
            for (const std::size_t length : {segment.size(), segment.size() - 1}) {
                if (length > text.size() || text.size() - length < position) {
                    continue;
                }
                const std::size_t start = text.size() - length;
                const std::size_t got = SegmentAt(segment, text, start, true);
                if (got != std::string_view::npos && start + got == text.size()) {
                    return true;
                }
                if (segment.empty() || segment.back() != '^') {
                    break;
                }
            }
            return false;
        }
        if (fixed) {
            const std::size_t length = SegmentAt(segment, text, position, last);
            if (length == std::string_view::npos) {
                return false;
            }
            position += length;
            continue;
        }
        bool found = false;
        for (std::size_t start = position; start <= text.size(); ++start) {
            const std::size_t length = SegmentAt(segment, text, start, last);
            if (length != std::string_view::npos) {
                position = start + length;
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

bool DomainsAllow(const DomainList& domains, std::string_view host) {
    for (const std::string& excluded : domains.excluded) {
        if (IsDomainOrSubdomain(host, excluded)) {
            return false;
        }
    }
    if (domains.included.empty()) {
        return true;
    }
    return std::any_of(
        domains.included.begin(), domains.included.end(),
        [&](const std::string& domain) { return IsDomainOrSubdomain(host, domain); });
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Where the host of an absolute address starts and ends.
std::pair<std::size_t, std::size_t> HostSpan(std::string_view address) {
    const std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) {
        return {0, 0};
    }
    std::size_t start = scheme + 3;
    std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    if (const std::size_t at = address.rfind('@', end);
        at != std::string_view::npos && at >= start) {
        start = at + 1;
    }
    if (const std::size_t colon = address.find(':', start); colon < end && address[start] != '[') {
        end = colon;
    }
    return {start, end};
}

} // namespace

bool PatternMatches(const NetworkRule& rule, std::string_view address, std::size_t hostStart,
                    std::size_t hostEnd) {
    if (!rule.domainAnchor) {
        return MatchFrom(rule.pattern, address, 0, rule.startAnchor, rule.endAnchor);
    }
    // "||": at the host's start or after any dot within it.
    for (std::size_t at = hostStart; at < hostEnd; ++at) {
        if ((at == hostStart || address[at - 1] == '.') &&
            MatchFrom(rule.pattern, address, at, true, rule.endAnchor)) {
            return true;
        }
    }
    return false;
}

struct RequestFilter::Candidate {
    std::string_view address;
    std::string lower;
    std::pair<std::size_t, std::size_t> host;
    std::string pageHost;
    bool thirdParty = false;
    KindMask kind = 0;
    std::vector<std::uint64_t> tokens;
};

RequestFilter::RequestFilter(const std::vector<const FilterList*>& lists) {
    for (const FilterList* list : lists) {
        for (const NetworkRule& rule : list->network) {
            Add(rule);
        }
    }
}

void RequestFilter::Add(const NetworkRule& rule) {
    const auto id = static_cast<std::uint32_t>(rules_.size());
    rules_.push_back(rule);
    if (rule.exception && (rule.hidingOff || rule.genericHidingOff)) {
        hidingExceptions_.push_back(id);
    }
    if (rule.exception && (rule.kinds & MaskOf(RequestKind::Document)) != 0) {
        documentExceptions_.push_back(id);
    }
    if ((rule.kinds & ~MaskOf(RequestKind::Document)) == 0 && rule.exception) {
        return; // a page-level exception only
    }
    Index& index = rule.exception ? exceptions_ : blocking_;
    const std::uint64_t token = RuleToken(rule);
    if (token == 0) {
        index.untokened.push_back(id);
    } else {
        index.byToken[token].push_back(id);
    }
}

bool RequestFilter::AnyMatches(const Index& index, const Candidate& request,
                               bool importantOnly) const {
    const auto matches = [&](std::uint32_t id) {
        const NetworkRule& rule = rules_[id];
        if ((rule.kinds & request.kind) == 0 || (importantOnly && !rule.important) ||
            (rule.party == Party::Third && !request.thirdParty) ||
            (rule.party == Party::First && request.thirdParty) ||
            !DomainsAllow(rule.domains, request.pageHost)) {
            return false;
        }
        return PatternMatches(rule, rule.matchCase ? request.address : request.lower,
                              request.host.first, request.host.second);
    };
    if (std::any_of(index.untokened.begin(), index.untokened.end(), matches)) {
        return true;
    }
    for (const std::uint64_t token : request.tokens) {
        const auto found = index.byToken.find(token);
        if (found != index.byToken.end() &&
            std::any_of(found->second.begin(), found->second.end(), matches)) {
            return true;
        }
    }
    return false;
}

bool RequestFilter::Blocks(const FilterRequest& request) const {
    if (rules_.empty()) {
        return false;
    }
    Candidate candidate;
    candidate.address = request.address;
    candidate.lower = Lower(request.address);
    candidate.host = HostSpan(candidate.lower);
    const std::string_view host =
        std::string_view(candidate.lower)
            .substr(candidate.host.first, candidate.host.second - candidate.host.first);
    // A top-level page is its own page.
    candidate.pageHost = request.kind == RequestKind::Document || request.page.empty()
                             ? std::string(host)
                             : HostOfAddress(request.page);
    candidate.thirdParty = SiteOf(host) != SiteOf(candidate.pageHost);
    candidate.kind = MaskOf(request.kind);
    for (std::size_t i = 0; i < candidate.lower.size();) {
        if (!IsTokenCharacter(candidate.lower[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < candidate.lower.size() && IsTokenCharacter(candidate.lower[end])) {
            ++end;
        }
        candidate.tokens.push_back(TokenHash(std::string_view(candidate.lower).substr(i, end - i)));
        i = end;
    }
    std::sort(candidate.tokens.begin(), candidate.tokens.end());
    candidate.tokens.erase(std::unique(candidate.tokens.begin(), candidate.tokens.end()),
                           candidate.tokens.end());

    const std::string_view page = request.kind == RequestKind::Document || request.page.empty()
                                      ? request.address
                                      : request.page;
    if (PageException(page, nullptr)) {
        return false;
    }
    if (!AnyMatches(blocking_, candidate, false)) {
        return false;
    }
    return AnyMatches(blocking_, candidate, true) || !AnyMatches(exceptions_, candidate, false);
}

bool RequestFilter::PageException(std::string_view page, bool NetworkRule::*flag) const {
    const std::vector<std::uint32_t>& ids =
        flag == nullptr ? documentExceptions_ : hidingExceptions_;
    if (ids.empty()) {
        return false;
    }
    const std::string lower = Lower(page);
    const auto host = HostSpan(lower);
    const std::string pageHost = lower.substr(host.first, host.second - host.first);
    return std::any_of(ids.begin(), ids.end(), [&](std::uint32_t id) {
        const NetworkRule& rule = rules_[id];
        return (flag == nullptr || rule.*flag) && DomainsAllow(rule.domains, pageHost) &&
               PatternMatches(rule, rule.matchCase ? page : std::string_view(lower), host.first,
                              host.second);
    });
}

bool RequestFilter::HidingOff(std::string_view page) const {
    return PageException(page, &NetworkRule::hidingOff);
}

bool RequestFilter::GenericHidingOff(std::string_view page) const {
    return PageException(page, &NetworkRule::genericHidingOff) || HidingOff(page);
}

} // namespace zefra
