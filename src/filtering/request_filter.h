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

class RequestFilter {
public:
    RequestFilter() = default;
    explicit RequestFilter(const std::vector<const FilterList*>& lists);

    bool Blocks(const FilterRequest& request) const;
    // Exceptions of the lists that switch element hiding off on `page`: all of it, or the
    // generic rules only.
    bool HidingOff(std::string_view page) const;
    bool GenericHidingOff(std::string_view page) const;

    std::size_t RuleCount() const { return rules_.size(); }

private:
    struct Index {
        std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> byToken;
        std::vector<std::uint32_t> untokened;
    };
    struct Candidate; // the request as the rules see it

    void Add(const NetworkRule& rule);
    bool AnyMatches(const Index& index, const Candidate& request, bool importantOnly) const;
    bool PageException(std::string_view page, bool NetworkRule::*flag) const;

    std::vector<NetworkRule> rules_;
    Index blocking_;
    Index exceptions_;
    std::vector<std::uint32_t> documentExceptions_; // whole pages let through
    std::vector<std::uint32_t> hidingExceptions_;
};

// Whether a rule's pattern and anchors match `address`, whose host spans
// [hostStart, hostEnd). `address` is in lower case unless the rule matches case.
bool PatternMatches(const NetworkRule& rule, std::string_view address, std::size_t hostStart,
                    std::size_t hostEnd);

} // namespace zefra
