/*
 * Sorts the hiding rules of several lists into tables by domain and by exception, then answers for
 * a host, through the host and its parent domains, which selectors hide elements, as a list or as
 * style-sheet text. The constructor also indexes plain generic selectors by a leading class or id
 * and joins the rest into one shared sheet. FrameStyleSheetFor plus GenericStyleSheetFor calls
 * then give a frame what StyleSheetFor gives at once.
 */
#include "filtering/element_hiding.h"

#include "filtering/host_names.h"

#include <algorithm>

namespace zefra {

namespace {

// An empty list gives false, so a rule without exclusions applies wherever it is found.
bool ExcludedFor(const std::vector<std::string>& excluded, std::string_view host) {
    return std::any_of(excluded.begin(), excluded.end(), [&](const std::string& domain) {
        return IsDomainOrSubdomain(host, domain);
    });
}

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

// The class or id (".name", "#name") that a selector starts with and that a document
// must hold for the selector to match anything; empty where there is none (a list of
// selectors, or one that starts otherwise).
std::string_view LeadingName(std::string_view selector) {
    // A comma anywhere, even inside an attribute value, counts as a list of selectors. E.g.
    // "div.ad", "." and ".a,.b" give no name.
    if (selector.size() < 2 || (selector[0] != '.' && selector[0] != '#') ||
        !IsNameCharacter(selector[1]) || selector.find(',') != std::string_view::npos) {
        return {};
    }
    std::size_t end = 1;
    // E.g. ".ad-box > img": the scan stops at the blank, end is 7 and the name is ".ad-box". The
    // prefix stays in the name, so ".x" and "#x" are different keys.
    while (end < selector.size() && IsNameCharacter(selector[end])) {
        ++end;
    }
    // A backslash escapes what follows, so the name would go on.
    if (end < selector.size() && selector[end] == '\\') {
        return {};
    }
    return selector.substr(0, end);
}

void AddRule(std::string& sheet, std::string_view selector) {
    sheet += selector;
    sheet += "{display:none!important}\n";
}

// The host, then each of its parent domains.
template <typename Visit>
void ForEachDomainOf(std::string_view host, Visit visit) {
    // E.g. "a.b.com" visits "a.b.com", then "b.com", then "com"; an empty host visits nothing.
    for (std::string_view domain = host; !domain.empty();) {
        visit(domain);
        const std::size_t dot = domain.find('.');
        if (dot == std::string_view::npos) {
            break;
        }
        domain.remove_prefix(dot + 1);
    }
}

} // namespace

// List order, and rule order within each list, are kept in every vector. Only fully generic
// selectors are deduplicated here; SelectorsFor drops the other repeats on each query.
ElementHiding::ElementHiding(const std::vector<const FilterList*>& lists) {
    std::unordered_set<std::string> seenGeneric;
    for (const FilterList* list : lists) {
        for (const HidingRule& rule : list->hiding) {
            if (rule.exception) {
                // An exception that names no included domain applies on every host, even when it
                // lists excluded ones, which are not kept.
                if (rule.domains.included.empty()) {
                    exceptedEverywhere_.insert(rule.selector);
                }
                for (const std::string& domain : rule.domains.included) {
                    exceptedByDomain_[domain].push_back(rule.selector);
                }
                continue;
            }
            if (!rule.domains.included.empty()) {
                for (const std::string& domain : rule.domains.included) {
                    byDomain_[domain].push_back({rule.selector, rule.domains.excluded});
                }
            } else if (!rule.domains.excluded.empty()) {
                genericExcluding_.push_back({rule.selector, rule.domains.excluded});
            } else if (seenGeneric.insert(rule.selector).second) {
                generic_.push_back(rule.selector);
            }
        }
    }
    // Runs after all lists are read, so exceptedEverywhere_ is complete. Named selectors are
    // indexed whatever their exceptions, since GenericStyleSheetFor checks those per host. The
    // shared sheet leaves out only the every-host exceptions. The index holds views into
    // generic_'s strings, which nothing changes afterwards.
    for (const std::string& selector : generic_) {
        if (const std::string_view name = LeadingName(selector); !name.empty()) {
            genericByName_[name].push_back(selector);
        } else if (!exceptedEverywhere_.contains(selector)) {
            AddRule(otherGenericSheet_, selector);
        }
    }
}

bool ElementHiding::Excepted(std::string_view selector, std::string_view host) const {
    if (exceptedEverywhere_.contains(std::string(selector))) {
        return true;
    }
    bool excepted = false;
    // An exception for "b.com" also covers "a.b.com".
    ForEachDomainOf(host, [&](std::string_view domain) {
        const auto found = exceptedByDomain_.find(std::string(domain));
        if (found != exceptedByDomain_.end() &&
            std::find(found->second.begin(), found->second.end(), selector) !=
                found->second.end()) {
            excepted = true;
        }
    });
    return excepted;
}

// Result order: the host's own rules, then each parent domain's, then generic rules with
// exclusions, then plain generic ones. A repeated selector keeps its first place. Exclusions are
// tested against the full host. The views point into this object's strings.
std::vector<std::string_view> ElementHiding::SelectorsFor(std::string_view host,
                                                          bool withGeneric) const {
    std::vector<std::string_view> selectors;
    std::unordered_set<std::string_view> taken;
    const auto take = [&](std::string_view selector) {
        if (!Excepted(selector, host) && taken.insert(selector).second) {
            selectors.push_back(selector);
        }
    };
    ForEachDomainOf(host, [&](std::string_view domain) {
        const auto found = byDomain_.find(std::string(domain));
        if (found == byDomain_.end()) {
            return;
        }
        for (const Specific& rule : found->second) {
            if (!ExcludedFor(rule.excluded, host)) {
                take(rule.selector);
            }
        }
    });
    if (withGeneric) {
        for (const Specific& rule : genericExcluding_) {
            if (!ExcludedFor(rule.excluded, host)) {
                take(rule.selector);
            }
        }
        for (const std::string& selector : generic_) {
            take(selector);
        }
    }
    return selectors;
}

std::string ElementHiding::StyleSheetFor(std::string_view host, bool withGeneric) const {
    std::string sheet;
    for (const std::string_view selector : SelectorsFor(host, withGeneric)) {
        AddRule(sheet, selector);
    }
    return sheet;
}

std::string ElementHiding::FrameStyleSheetFor(std::string_view host, bool withGeneric) const {
    std::string sheet;
    const std::vector<std::string_view> site = SelectorsFor(host, false);
    for (const std::string_view selector : site) {
        AddRule(sheet, selector);
    }
    if (!withGeneric) {
        return sheet;
    }
    // These are tested one by one, since the shared sheet cannot know the host.
    for (const Specific& rule : genericExcluding_) {
        if (!ExcludedFor(rule.excluded, host) && !Excepted(rule.selector, host)) {
            AddRule(sheet, rule.selector);
        }
    }
    bool hostExceptions = false;
    // Any exception entry for the host or a parent domain rules out the shared sheet, even an
    // entry that touches no generic selector.
    ForEachDomainOf(host, [&](std::string_view domain) {
        hostExceptions = hostExceptions || exceptedByDomain_.contains(std::string(domain));
    });
    if (!hostExceptions) {
        return sheet + otherGenericSheet_;
    }
    // The generic names come as the frame shows them; the rest now, less the host's
    // exceptions.
    for (const std::string& selector : generic_) {
        if (LeadingName(selector).empty() && !Excepted(selector, host)) {
            AddRule(sheet, selector);
        }
    }
    return sheet;
}

// Names are split on single blanks, so two blanks in a row give an empty name, which is no key.
// Nothing is remembered between calls, so a name given twice yields its rules twice.
std::string ElementHiding::GenericStyleSheetFor(std::string_view host,
                                                std::string_view names) const {
    std::string sheet;
    while (!names.empty()) {
        const std::size_t end = std::min(names.find(' '), names.size());
        const std::string_view name = names.substr(0, end);
        names.remove_prefix(std::min(end + 1, names.size()));
        const auto found = genericByName_.find(name);
        if (found == genericByName_.end()) {
            continue;
        }
        for (const std::string_view selector : found->second) {
            if (!Excepted(selector, host)) {
                AddRule(sheet, selector);
            }
        }
    }
    return sheet;
}

} // namespace zefra
