// Whether a request is kept out: the network rules of every list, indexed by a token of
// each rule's pattern so that a request is compared with the few rules that could match
// it, not with all of them. Exceptions beat blocking rules, "important" blocking rules
// beat exceptions, and an exception for a page as a document lets everything on that
// page through.
#pragma once

#include "filtering/filter_rules.h"

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zefra {

struct FilterRequest {
    std::string_view address; // of the request; absolute, as the engine gives it
    std::string_view page;    // of the page that makes it (the opener's, for a new window)
    RequestKind kind = RequestKind::Other;
};

// Element hiding on a page: all of it, the site's own rules only ($generichide), or
// none ($elemhide).
enum class PageHiding { All, SiteOnly, None };

class RequestFilter {
public:
    RequestFilter() = default;
    explicit RequestFilter(const std::vector<const FilterList*>& lists);

    bool Blocks(const FilterRequest& request) const;
    // The element hiding that the lists' exceptions leave on `page`.
    PageHiding HidingOn(std::string_view page) const;

    std::size_t RuleCount() const { return rules_.size(); }

private:
    // A rule as the filter keeps it: its pattern in one shared text, its page domains
    // (rarely any) in a table of their own.
    struct Rule {
        std::uint32_t pattern = 0; // offset in patterns_
        std::uint32_t patternSize = 0;
        std::uint32_t domains = 0; // index in domains_ + 1; 0: none
        KindMask kinds = 0;
        Party party = Party::Any;
        std::uint8_t flags = 0;
    };
    // The rules that hold a token, sorted by it, and those that hold none.
    struct Index {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> byToken;
        std::vector<std::uint32_t> untokened;
    };
    struct Candidate; // a request or a page as the rules see it

    bool RuleMatches(const Rule& rule, const Candidate& candidate) const;
    bool AnyMatches(const Index& index, const Candidate& candidate, bool importantOnly) const;
    std::uint8_t PageExceptions(std::string_view page, std::uint8_t wanted) const;

    std::string patterns_;
    std::vector<DomainList> domains_;
    std::vector<Rule> rules_;
    Index blocking_;
    Index exceptions_;
    Index pageExceptions_; // whole pages let through, or their hiding switched off
};

// Whether a pattern (the syntax's, without its anchors) matches `address`, whose host
// spans [hostStart, hostEnd). `address` is in lower case unless the pattern matches case.
bool PatternMatches(std::string_view pattern, bool domainAnchor, bool startAnchor, bool endAnchor,
                    std::string_view address, std::size_t hostStart, std::size_t hostEnd);

} // namespace zefra
