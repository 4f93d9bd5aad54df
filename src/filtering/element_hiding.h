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
    // Moved, never copied: the names' index points into the selectors it holds.
    ElementHiding(const ElementHiding&) = delete;
    ElementHiding& operator=(const ElementHiding&) = delete;
    ElementHiding(ElementHiding&&) noexcept = default;
    ElementHiding& operator=(ElementHiding&&) noexcept = default;

    // The selectors that hide elements in a frame of `host`, each once: the site's own
    // rules, and the generic ones unless `withGeneric` is false; exceptions for the host
    // (or for every host) taken out.
    std::vector<std::string_view> SelectorsFor(std::string_view host, bool withGeneric) const;

    // The same as a style sheet: one rule per selector, so that a selector the engine does
    // not know costs only its own rule.
    std::string StyleSheetFor(std::string_view host, bool withGeneric) const;

    // Most generic selectors start with one class or id (".name", "#name x"): tens of
    // thousands, of which a document without an element of that name can match none,
    // too many to give every frame as a whole. A frame gets the rest at once
    // (FrameStyleSheetFor) and these as its elements show their classes and ids
    // (GenericStyleSheetFor, with the ".class" and "#id" names seen, separated by
    // blanks), so that both together hide what StyleSheetFor hides.
    std::string FrameStyleSheetFor(std::string_view host, bool withGeneric) const;
    std::string GenericStyleSheetFor(std::string_view host, std::string_view names) const;

private:
    struct Specific {
        std::string selector;
        std::vector<std::string> excluded;
    };

    bool Excepted(std::string_view selector, std::string_view host) const;

    std::vector<std::string> generic_; // no domain named
    // Generic selectors that start with one class or id, by that name: none of them can
    // match in a document without an element of that name.
    std::unordered_map<std::string_view, std::vector<std::string_view>> genericByName_;
    // The rules of the other generic selectors that no exception for every host takes
    // out: what most frames get, made once.
    std::string otherGenericSheet_;
    std::vector<Specific> genericExcluding_; // "~domain##..." only
    std::unordered_map<std::string, std::vector<Specific>> byDomain_;
    std::unordered_set<std::string> exceptedEverywhere_;
    std::unordered_map<std::string, std::vector<std::string>> exceptedByDomain_;
};

} // namespace zefra
