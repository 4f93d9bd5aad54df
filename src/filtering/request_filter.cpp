/*
 * Decides whether a request is blocked, and how much element hiding a page keeps, from the lists'
 * network rules. The constructor packs each rule into a compact Rule whose pattern lives in one
 * shared string, then files its id in up to two of three token indexes under its least common
 * token. Blocks and HidingOn build a Candidate (lower-cased address, host span, sorted token
 * hashes). They take from an index only the untokened rules and those filed under the candidate's
 * tokens, and confirm each through RuleMatches, PatternMatches, MatchFrom and SegmentAt.
 */
#include "filtering/request_filter.h"

#include "filtering/host_names.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace zefra {

namespace {

// Letters are lower case only, because candidate tokens come from the lower-cased address; "%"
// joins a run, so "a%20b" is one token.
bool IsTokenCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '%';
}

// Characters that "^" does not stand for.
bool IsAddressWordCharacter(char c) {
    // A "^" in a pattern matches one character outside this set, so "/", "?", ":", "=" and "&" are
    // separators while "-", "_", "." and "%" are not.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '%';
}

// A 64-bit xor-and-multiply hash; two tokens that collide only share a bucket, and every rule
// found through an index is still checked in full by RuleMatches, so a collision costs time only.
std::uint64_t TokenHash(std::string_view token) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : token) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return hash;
}

// Each run of token characters in `text`, as (start, end).
template <typename Visit>
void ForEachTokenRun(std::string_view text, Visit visit) {
    for (std::size_t i = 0; i < text.size();) {
        if (!IsTokenCharacter(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsTokenCharacter(text[end])) {
            ++end;
        }
        visit(i, end);
        i = end;
    }
}

// The runs of token characters in `pattern` that every address it matches must hold
// whole: runs that a wildcard does not touch and that nothing but a separator can
// continue.
template <typename Visit>
void ForEachRuleToken(std::string_view pattern, bool anchoredStart, bool endAnchor, Visit visit) {
    ForEachTokenRun(pattern, [&](std::size_t start, std::size_t end) {
        // A run at the pattern's start is whole only when the pattern is anchored there;
        // unanchored, "ample.com" also matches inside "example.com", whose token is "example".
        const bool boundedBefore = start == 0 ? anchoredStart : pattern[start - 1] != '*';
        // At the pattern's end a run is whole only with the end anchor, since "ban" could
        // otherwise be the start of "banner". A neighbouring "*" cuts the run short. Any other
        // neighbour is "^" or a literal non-token character, and either one ends the run in the
        // address too.
        const bool boundedAfter = end == pattern.size() ? endAnchor : pattern[end] != '*';
        // One-character runs are skipped as too common to narrow anything; a rule with no
        // qualifying run is filed as untokened.
        if (boundedBefore && boundedAfter && end - start >= 2) {
            visit(pattern.substr(start, end - start));
        }
    });
}

// The eight flags fill the uint8_t of Rule::flags exactly; one more would need a wider field.
enum RuleFlag : std::uint8_t {
    kDomainAnchor = 1,
    kStartAnchor = 2,
    kEndAnchor = 4,
    kException = 8,
    kImportant = 16,
    kMatchCase = 32,
    kHidingOff = 64,
    kGenericHidingOff = 128,
};

// What an exception for a page does to it: lets it through whole, or switches its
// hiding off, all of it or the generic rules.
enum PageSwitch : std::uint8_t {
    kWholePage = 1,
    kNoHiding = 2,
    kNoGenericHiding = 4,
};

// One segment of a pattern (no "*") at `at`; "^" at the segment's end may stand for the
// address's end when `mayEnd`. The length matched, or npos.
std::size_t SegmentAt(std::string_view segment, std::string_view text, std::size_t at,
                      bool mayEnd) {
    // Each pattern character matches one text character, with "^" matching any non-word one.
    // Running out of text fails, except that a final "^" with mayEnd matches the end and is left
    // out of the length: "ads^" at the end of ".../ads" returns 3.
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
    // position is where the next segment may begin, and each found segment moves it past its
    // match. When star is npos, star - start runs past the end, so substr takes the rest of the
    // pattern as the last segment.
    std::size_t position = at;
    for (std::size_t start = 0, index = 0;; ++index) {
        const std::size_t star = pattern.find('*', start);
        const std::string_view segment = pattern.substr(start, star - start);
        const bool last = star == std::string_view::npos;
        const bool fixed = index == 0 && anchored;
        // With the end anchor, the last segment is placed flush with the end instead of leftmost;
        // a fixed one has no choice of place and must end exactly there.
        if (last && endAnchor) {
            if (fixed) {
                const std::size_t length = SegmentAt(segment, text, position, true);
                return length != std::string_view::npos && position + length == text.size();
            }
            // The last segment ends at the address's end; a trailing "^" may stand for it.
            for (const std::size_t length : {segment.size(), segment.size() - 1}) {
                // The segment is tried at full length, then one shorter if it ends in "^" so that
                // "^" stands for the end: for "a*b^" on "xaxb", "b^" fails at "xb", then "b"
                // matches at offset 3. This test keeps it from starting before position, where it
                // would overlap text the earlier segments used.
                if (length <= text.size() && text.size() - length >= position) {
                    const std::size_t from = text.size() - length;
                    const std::size_t got = SegmentAt(segment, text, from, true);
                    if (got != std::string_view::npos && from + got == text.size()) {
                        return true;
                    }
                }
                if (segment.empty() || segment.back() != '^') {
                    break;
                }
            }
            return false;
        }
        // The first segment of an anchored pattern must match right at position; mayEnd is granted
        // only when it is also the last.
        if (fixed) {
            const std::size_t length = SegmentAt(segment, text, position, last);
            if (length == std::string_view::npos) {
                return false;
            }
            position += length;
        } else {
            bool found = false;
            // The scan reaches text.size() itself, where an empty segment, or a final lone "^",
            // can still match the address's end.
            for (std::size_t from = position; from <= text.size(); ++from) {
                // Most starts fail on the first character.
                if (!segment.empty() && segment[0] != '^' && from < text.size() &&
                    text[from] != segment[0]) {
                    continue;
                }
                const std::size_t length = SegmentAt(segment, text, from, last);
                if (length != std::string_view::npos) {
                    position = from + length;
                    found = true;
                    break;
                }
            }
            if (!found) {
                return false;
            }
        }
        // Without the end anchor, finding the last segment anywhere is enough; whatever follows it
        // in the address is free.
        if (last) {
            return true;
        }
        start = star + 1;
    }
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

// Where the host of an absolute address starts and ends.
std::pair<std::size_t, std::size_t> HostSpan(std::string_view address) {
    // Returns offsets rather than a copy, so the span computed on the lower-cased text also
    // indexes the same-length raw address of a match-case rule. Unlike HostOfAddress, it keeps a
    // trailing dot. With no "://" the span is empty, and no "||" rule can match.
    const std::size_t scheme = address.find("://");
    if (scheme == std::string_view::npos) {
        return {0, 0};
    }
    std::size_t start = scheme + 3;
    std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    // Only an "@" inside the authority counts: one in the path lies beyond end, and at >= start
    // excludes one before "://".
    if (const std::size_t at = address.rfind('@', end);
        at != std::string_view::npos && at >= start) {
        start = at + 1;
    }
    // A colon before end marks the port, except in a bracketed host, whose colons belong to the
    // address.
    if (const std::size_t colon = address.find(':', start); colon < end && address[start] != '[') {
        end = colon;
    }
    return {start, end};
}

// Whether a rule of `index` that could match an address of these tokens does: the rules
// filed under one of the tokens, and those filed under none.
template <typename Index, typename Matches>
bool AnyInIndex(const Index& index, const std::vector<std::uint64_t>& tokens, Matches matches) {
    // Untokened rules go first because they are candidates for every request. byToken is sorted by
    // (token, id), so lower_bound with id 0 lands on a token's first rule. The scan returns at the
    // first id for which matches is true.
    if (std::any_of(index.untokened.begin(), index.untokened.end(), matches)) {
        return true;
    }
    for (const std::uint64_t token : tokens) {
        auto at = std::lower_bound(index.byToken.begin(), index.byToken.end(),
                                   std::pair<std::uint64_t, std::uint32_t>(token, 0));
        for (; at != index.byToken.end() && at->first == token; ++at) {
            if (matches(at->second)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool PatternMatches(std::string_view pattern, bool domainAnchor, bool startAnchor, bool endAnchor,
                    std::string_view address, std::size_t hostStart, std::size_t hostEnd) {
    if (!domainAnchor) {
        return MatchFrom(pattern, address, 0, startAnchor, endAnchor);
    }
    // "||": at the host's start or after any dot within it.
    for (std::size_t at = hostStart; at < hostEnd; ++at) {
        if ((at == hostStart || address[at - 1] == '.') &&
            MatchFrom(pattern, address, at, true, endAnchor)) {
            return true;
        }
    }
    return false;
}

// address is the raw text for match-case rules and lower the text for all others. host holds
// offsets that fit both, because lower-casing keeps the length. pageHost views a string that the
// caller owns and that must outlive every match made with the candidate.
struct RequestFilter::Candidate {
    std::string_view address;
    std::string lower;
    std::pair<std::size_t, std::size_t> host;
    std::string_view pageHost;
    bool thirdParty = false;
    KindMask kind = 0;
    std::vector<std::uint64_t> tokens; // sorted, each once

    explicit Candidate(std::string_view text) : address(text), lower(AsciiLower(text)) {
        host = HostSpan(lower);
        ForEachTokenRun(lower, [&](std::size_t start, std::size_t end) {
            tokens.push_back(TokenHash(std::string_view(lower).substr(start, end - start)));
        });
        std::sort(tokens.begin(), tokens.end());
        // Duplicates are dropped so that each token's bucket is scanned at most once per request.
        tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    }
    std::string_view Host() const {
        return std::string_view(lower).substr(host.first, host.second - host.first);
    }
};

RequestFilter::RequestFilter(const std::vector<const FilterList*>& lists) {
    // Each rule is filed under its rarest token, so that a request meets few rules that
    // cannot match it: tokens such as "com" or "js" are in nearly every address.
    std::unordered_map<std::uint64_t, std::uint32_t> frequency;
    // First pass: across all lists, count how many times each whole token is held by the rules,
    // once per occurrence.
    for (const FilterList* list : lists) {
        for (const NetworkRule& rule : list->network) {
            ForEachRuleToken(rule.pattern, rule.domainAnchor || rule.startAnchor, rule.endAnchor,
                             [&](std::string_view token) { ++frequency[TokenHash(token)]; });
        }
    }
    for (const FilterList* list : lists) {
        for (const NetworkRule& rule : list->network) {
            Rule compact;
            compact.pattern = static_cast<std::uint32_t>(patterns_.size());
            compact.patternSize = static_cast<std::uint32_t>(rule.pattern.size());
            patterns_ += rule.pattern;
            if (!rule.domains.included.empty() || !rule.domains.excluded.empty()) {
                domains_.push_back(rule.domains);
                // Stored as index + 1 so that 0 means the rule has no page domains.
                compact.domains = static_cast<std::uint32_t>(domains_.size());
            }
            compact.kinds = rule.kinds;
            compact.party = rule.party;
            compact.flags = static_cast<std::uint8_t>(
                (rule.domainAnchor ? kDomainAnchor : 0) | (rule.startAnchor ? kStartAnchor : 0) |
                (rule.endAnchor ? kEndAnchor : 0) | (rule.exception ? kException : 0) |
                (rule.important ? kImportant : 0) | (rule.matchCase ? kMatchCase : 0) |
                (rule.hidingOff ? kHidingOff : 0) |
                (rule.genericHidingOff ? kGenericHidingOff : 0));
            const auto id = static_cast<std::uint32_t>(rules_.size());
            rules_.push_back(compact);

            std::uint64_t token = 0;
            // UINT32_MAX marks "no token yet". The strict < keeps the earliest of equally rare
            // tokens. frequency already holds every hash from the first pass, so operator[] adds
            // no entry here.
            std::uint32_t rarest = UINT32_MAX;
            ForEachRuleToken(rule.pattern, rule.domainAnchor || rule.startAnchor, rule.endAnchor,
                             [&](std::string_view text) {
                                 const std::uint64_t hash = TokenHash(text);
                                 if (frequency[hash] < rarest) {
                                     rarest = frequency[hash];
                                     token = hash;
                                 }
                             });
            const auto file = [&](Index& index) {
                if (rarest == UINT32_MAX) {
                    index.untokened.push_back(id);
                } else {
                    index.byToken.emplace_back(token, id);
                }
            };
            // An exception that covers documents or switches hiding off goes to pageExceptions_,
            // and also to exceptions_ if it names any other kind. Every blocking rule goes to
            // blocking_. So "@@||example.com^$document" is consulted only for pages.
            const bool pageLevel = (rule.kinds & MaskOf(RequestKind::Document)) != 0 ||
                                   rule.hidingOff || rule.genericHidingOff;
            if (rule.exception && pageLevel) {
                file(pageExceptions_);
            }
            if ((rule.kinds & ~MaskOf(RequestKind::Document)) != 0 || !rule.exception) {
                file(rule.exception ? exceptions_ : blocking_);
            }
        }
    }
    // Sorting makes each token's rules contiguous for the lower_bound in AnyInIndex; nothing is
    // added after construction, so the spare capacity is released.
    for (Index* index : {&blocking_, &exceptions_, &pageExceptions_}) {
        std::sort(index->byToken.begin(), index->byToken.end());
        index->byToken.shrink_to_fit();
        index->untokened.shrink_to_fit();
    }
    patterns_.shrink_to_fit();
    rules_.shrink_to_fit();
}

bool RequestFilter::RuleMatches(const Rule& rule, const Candidate& candidate) const {
    // Party and page domains are checked before the costlier pattern, and domains are matched
    // against the page's host, not the request's. PageExceptions leaves thirdParty false, so
    // third-party rules never apply to a page check.
    if ((rule.party == Party::Third && !candidate.thirdParty) ||
        (rule.party == Party::First && candidate.thirdParty) ||
        (rule.domains != 0 && !DomainsAllow(domains_[rule.domains - 1], candidate.pageHost))) {
        return false;
    }
    return PatternMatches(std::string_view(patterns_).substr(rule.pattern, rule.patternSize),
                          (rule.flags & kDomainAnchor) != 0, (rule.flags & kStartAnchor) != 0,
                          (rule.flags & kEndAnchor) != 0,
                          (rule.flags & kMatchCase) != 0 ? candidate.address : candidate.lower,
                          candidate.host.first, candidate.host.second);
}

bool RequestFilter::AnyMatches(const Index& index, const Candidate& candidate,
                               bool importantOnly) const {
    // A rule applies only if one of its kinds is the request's; importantOnly narrows the search
    // to rules flagged important.
    return AnyInIndex(index, candidate.tokens, [&](std::uint32_t id) {
        const Rule& rule = rules_[id];
        return (rule.kinds & candidate.kind) != 0 &&
               (!importantOnly || (rule.flags & kImportant) != 0) && RuleMatches(rule, candidate);
    });
}

bool RequestFilter::Blocks(const FilterRequest& request) const {
    // With no rules nothing is blocked, and neither the page lookup nor the Candidate is built.
    if (rules_.empty()) {
        return false;
    }
    // A top-level page is its own page.
    const bool ownPage = request.kind == RequestKind::Document || request.page.empty();
    const std::string_view page = ownPage ? request.address : request.page;
    // A whole-page exception lets every request of the page through, important blocking rules
    // included.
    if (PageExceptions(page, kWholePage) != 0) {
        return false;
    }
    Candidate candidate(request.address);
    // pageHost lives until Blocks returns, so candidate.pageHost, a view of it, stays valid while
    // the rules run.
    const std::string pageHost = ownPage ? std::string(candidate.Host()) : HostOfAddress(page);
    candidate.pageHost = pageHost;
    candidate.thirdParty = SiteOf(candidate.Host()) != SiteOf(pageHost);
    candidate.kind = MaskOf(request.kind);
    // Precedence: with no blocking match the request passes. An important blocking rule blocks it
    // whatever the exceptions. Otherwise any matching exception lets it through.
    if (!AnyMatches(blocking_, candidate, false)) {
        return false;
    }
    // blocking_ is scanned again with importantOnly, because the first match found need not have
    // been important.
    return AnyMatches(blocking_, candidate, true) || !AnyMatches(exceptions_, candidate, false);
}

// Which of the `wanted` switches (PageSwitch) the page exceptions that match `page`
// turn on; stops as soon as all of them are found.
std::uint8_t RequestFilter::PageExceptions(std::string_view page, std::uint8_t wanted) const {
    // With no page-level exceptions at all, building a Candidate for the page would find nothing.
    if (pageExceptions_.byToken.empty() && pageExceptions_.untokened.empty()) {
        return 0;
    }
    Candidate candidate(page);
    const std::string pageHost(candidate.Host());
    candidate.pageHost = pageHost;
    // The page is checked as a document, so kWholePage comes only from rules whose kinds include
    // Document.
    candidate.kind = MaskOf(RequestKind::Document);
    std::uint8_t found = 0;
    AnyInIndex(pageExceptions_, candidate.tokens, [&](std::uint32_t id) {
        const Rule& rule = rules_[id];
        const auto switches = static_cast<std::uint8_t>(
            ((rule.kinds & candidate.kind) != 0 ? kWholePage : 0) |
            ((rule.flags & kHidingOff) != 0 ? kNoHiding : 0) |
            ((rule.flags & kGenericHidingOff) != 0 ? kNoGenericHiding : 0));
        // A rule that would add no wanted switch not yet found is passed over without matching its
        // pattern.
        if ((switches & wanted & ~found) != 0 && RuleMatches(rule, candidate)) {
            found |= switches & wanted;
        }
        // Returning true stops AnyInIndex once every wanted switch has been found.
        return found == wanted;
    });
    return found;
}

PageHiding RequestFilter::HidingOn(std::string_view page) const {
    // A rule switching all hiding off outranks one that switches off generic hiding only,
    // whichever is found first.
    const std::uint8_t found = PageExceptions(page, kNoHiding | kNoGenericHiding);
    return (found & kNoHiding) != 0          ? PageHiding::None
           : (found & kNoGenericHiding) != 0 ? PageHiding::SiteOnly
                                             : PageHiding::All;
}

} // namespace zefra
