// Which elements of a page are hidden: the hiding rules of every list, generic and
// site-specific, less their exceptions, as a style sheet for a frame of a given host.
#pragma once

#include "filtering/filter_rules.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zefra {

class ElementHiding {
public:
    ElementHiding() = default;
    explicit ElementHiding(const std::vector<const FilterList*>& lists);

    // The selectors that hide elements in a frame of `host`, each once: the site's own
    // rules, and the generic ones unless `withGeneric` is false; exceptions for the host
    // (or for every host) taken out.
    std::vector<std::string_view> SelectorsFor(std::string_view host, bool withGeneric) const;

    // The same as a style sheet: one rule per selector, so that a selector the engine does
    // not know costs only its own rule.
    std::string StyleSheetFor(std::string_view host, bool withGeneric) const;

private:
    struct Specific {
        std::string selector;
        std::vector<std::string> excluded;
    };

    bool Excepted(std::string_view selector, std::string_view host) const;

    std::vector<std::string> generic_;       // no domain named
    std::vector<Specific> genericExcluding_; // "~domain##..." only
    std::unordered_map<std::string, std::vector<Specific>> byDomain_;
    std::unordered_set<std::string> exceptedEverywhere_;
    std::unordered_map<std::string, std::vector<std::string>> exceptedByDomain_;
};

} // namespace zefra
