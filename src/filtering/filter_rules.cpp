/*
 * Reads a list line by line. Blanks, comments and headers are skipped, and a line with "#" is
 * first tried as a hiding rule. HTML-filtering lines are dropped, and the remaining lines go to
 * the network-rule reader. Every drop passes through Drop, which counts it under its reason and
 * keeps the first few lines as examples.
 */
#include "filtering/filter_rules.h"

#include "filtering/host_names.h"

#include <algorithm>
#include <optional>

namespace zefra {

namespace {

// Kept per reason; lines past this number are still counted.
constexpr std::size_t kExamplesKept = 5;

// A trailing CR is trimmed too, so lines ending in CR LF read like LF ones.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

void Drop(FilterList& list, DropReason reason, std::string_view line) {
    const auto index = static_cast<std::size_t>(reason);
    ++list.dropped[index];
    if (list.droppedExamples[index].size() < kExamplesKept) {
        list.droppedExamples[index].emplace_back(line);
    }
}

// These are the characters a hiding rule's left side may hold. "," separates domains and "~"
// excludes one. "*" gets through so that ParseDomains can refuse the pattern, and bytes from 0x80
// allow non-ASCII names. Any other character, such as "/", ":" or "|", means the "#" starts no
// hiding rule.
bool IsDomainCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == '~' || c == ',' || c == '*' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Domains separated by `separator`, "~" before an excluded one. Nothing when one of them
// is a pattern ("example.*"), which names no domain that the engines could compare.
std::optional<DomainList> ParseDomains(std::string_view text, char separator) {
    DomainList domains;
    while (!text.empty()) {
        // E.g. "A.com,~b.com,,~" gives included ["a.com"] and excluded ["b.com"]: the empty entry
        // and the lone "~" are skipped. Empty text gives two empty lists, meaning every domain.
        const std::size_t end = std::min(text.find(separator), text.size());
        std::string_view domain = Trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        bool excluded = false;
        if (domain.starts_with('~')) {
            excluded = true;
            domain.remove_prefix(1);
        }
        if (domain.empty()) {
            continue;
        }
        if (domain.find('*') != std::string_view::npos ||
            domain.find('/') != std::string_view::npos) {
            return std::nullopt;
        }
        (excluded ? domains.excluded : domains.included).push_back(AsciiLower(domain));
    }
    return domains;
}

// Pseudo-classes and markers of rules that run scripts or match by content: neither
// engine's style sheets can apply them.
constexpr std::string_view kProcedural[] = {
    ":-abp-",         ":has-text(",     ":contains(",    ":xpath(",           ":style(",
    ":remove(",       ":upward(",       ":matches-css",  ":min-text-length(", ":watch-attr(",
    ":matches-path(", ":others(",       ":if(",          ":if-not(",          ":nth-ancestor(",
    ":matches-attr(", ":matches-prop(", ":remove-attr(", ":remove-class(",    ":matches-media(",
};

// Returns false when the line is no hiding rule, so that the caller reads it as a network rule.
// Returns true when the rule was kept or dropped.
bool ParseHidingRule(std::string_view line, FilterList& list) {
    // The marker is the first "#" whose left side can only be a list of domains.
    for (std::size_t at = line.find('#'); at != std::string_view::npos;
         at = line.find('#', at + 1)) {
        const std::string_view domains = line.substr(0, at);
        // E.g. "example.com##.ad" has the left side "example.com", while in "||x.com/#a" the "/"
        // ends the search.
        if (!std::all_of(domains.begin(), domains.end(), IsDomainCharacter)) {
            return false;
        }
        const std::string_view rest = line.substr(at);
        bool exception = false;
        std::size_t markerSize = 0;
        if (rest.starts_with("##")) {
            markerSize = 2;
        } else if (rest.starts_with("#@#")) {
            markerSize = 3;
            exception = true;
        } else if (rest.starts_with("#?#") || rest.starts_with("#$#") || rest.starts_with("#%#") ||
                   rest.starts_with("#@?#") || rest.starts_with("#@$#") ||
                   rest.starts_with("#@%#") || rest.starts_with("#$?#") ||
                   rest.starts_with("#@$?#")) {
            Drop(list, DropReason::ScriptOrProcedural, line);
            return true;
        } else {
            continue;
        }
        // The selector is trimmed after the marker. "+js(" or a leading "^" sends the line to the
        // script-or-procedural count.
        const std::string_view selector = Trim(rest.substr(markerSize));
        if (selector.starts_with("+js(") || selector.starts_with('^')) {
            Drop(list, DropReason::ScriptOrProcedural, line);
            return true;
        }
        // This is a plain substring test, so "div:has-text(ad)" is dropped. ":has(" is not listed
        // and is kept.
        for (const std::string_view marker : kProcedural) {
            if (selector.find(marker) != std::string_view::npos) {
                Drop(list, DropReason::ScriptOrProcedural, line);
                return true;
            }
        }
        // A brace would end the style rule that the selector goes into.
        if (selector.empty() || selector.find_first_of("{}") != std::string_view::npos) {
            Drop(list, DropReason::Malformed, line);
            return true;
        }
        // Domains are read last, so a procedural or malformed selector is counted under that
        // reason even when its domains are patterns.
        const std::optional<DomainList> parsed = ParseDomains(domains, ',');
        if (!parsed) {
            Drop(list, DropReason::UnsupportedOption, line);
            return true;
        }
        list.hiding.push_back({std::string(selector), *parsed, exception});
        return true;
    }
    return false;
}

struct KindName {
    std::string_view name;
    RequestKind kind;
};
// Several names map to one kind, e.g. "css" and "stylesheet". Matching is exact against the
// lowered option name.
constexpr KindName kKindNames[] = {
    {"script", RequestKind::Script},
    {"image", RequestKind::Image},
    {"stylesheet", RequestKind::Stylesheet},
    {"css", RequestKind::Stylesheet},
    {"subdocument", RequestKind::Subdocument},
    {"frame", RequestKind::Subdocument},
    {"xmlhttprequest", RequestKind::XmlHttpRequest},
    {"xhr", RequestKind::XmlHttpRequest},
    {"media", RequestKind::Media},
    {"font", RequestKind::Font},
    {"object", RequestKind::Object},
    {"object-subrequest", RequestKind::Object},
    {"ping", RequestKind::Ping},
    {"beacon", RequestKind::Ping},
    {"websocket", RequestKind::WebSocket},
    {"other", RequestKind::Other},
    {"popup", RequestKind::Popup},
    {"document", RequestKind::Document},
    {"doc", RequestKind::Document},
};

// The options after "$"; false when one of them is not one the engines can apply.
bool ParseOptions(std::string_view text, NetworkRule& rule) {
    // One unknown option fails the whole rule, and only kinds and party take "~". Traces:
    // "$script,~third-party" gives kinds Script and party First. "$~image" gives the default kinds
    // less Image. "$image,~image" leaves no kind and fails. "@@$elemhide" gives kinds 0 and
    // succeeds as a page-level switch.
    KindMask wanted = 0;
    KindMask unwanted = 0;
    bool hidingOnly = false;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(','), text.size());
        std::string option = AsciiLower(Trim(text.substr(0, end)));
        text.remove_prefix(std::min(end + 1, text.size()));
        const bool negated = option.starts_with('~');
        const std::string_view name = std::string_view(option).substr(negated ? 1 : 0);
        if (name.starts_with("domain=")) {
            // The value keeps its case for ParseDomains to lower.
            const std::optional<DomainList> domains = ParseDomains(name.substr(7), '|');
            if (negated || !domains) {
                return false;
            }
            // A later domain= replaces an earlier one.
            rule.domains = *domains;
            continue;
        }
        const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                       [&](const KindName& k) { return k.name == name; });
        if (kind != std::end(kKindNames)) {
            (negated ? unwanted : wanted) |= MaskOf(kind->kind);
        } else if (name == "third-party" || name == "3p") {
            rule.party = negated ? Party::First : Party::Third;
        } else if (name == "first-party" || name == "1p") {
            rule.party = negated ? Party::Third : Party::First;
        } else if (name == "match-case" && !negated) {
            rule.matchCase = true;
        } else if (name == "important" && !negated) {
            rule.important = true;
        } else if (name == "all" && !negated) {
            // The default kinds plus Document and Popup, which together are all 13 kinds.
            wanted |= kDefaultKinds | MaskOf(RequestKind::Document) | MaskOf(RequestKind::Popup);
        } else if ((name == "elemhide" || name == "ehide") && !negated) {
            rule.hidingOff = true;
            hidingOnly = true;
        } else if ((name == "generichide" || name == "ghide") && !negated) {
            rule.genericHidingOff = true;
            hidingOnly = true;
        } else {
            return false;
        }
    }
    if ((rule.hidingOff || rule.genericHidingOff) && !rule.exception) {
        return false; // hiding is switched off only by exceptions
    }
    if (wanted != 0) {
        rule.kinds = static_cast<KindMask>(wanted & ~unwanted);
    } else if (hidingOnly) {
        rule.kinds = 0; // a page-level switch, no request rule
    } else {
        rule.kinds = static_cast<KindMask>(kDefaultKinds & ~unwanted);
    }
    return rule.kinds != 0 || hidingOnly;
}

// Where the options start: the last "$" followed by what can only be options.
std::size_t OptionsStart(std::string_view line) {
    // Only the last "$" is considered. E.g. "||ads.com^$script" splits at its "$". In "/ad$/" and
    // "a$" that "$" is followed by "/" or by nothing, so the whole line is the pattern.
    const std::size_t dollar = line.rfind('$');
    if (dollar == std::string_view::npos || dollar + 1 == line.size()) {
        return std::string_view::npos;
    }
    const char first = line[dollar + 1];
    const bool optionLike = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
                            first == '~' || (first >= '0' && first <= '9');
    return optionLike ? dollar : std::string_view::npos;
}

void ParseNetworkRule(std::string_view line, FilterList& list) {
    NetworkRule rule;
    std::string_view body = line;
    if (body.starts_with("@@")) {
        rule.exception = true;
        body.remove_prefix(2);
    }
    std::string_view pattern = body;
    const std::size_t options = OptionsStart(body);
    if (options != std::string_view::npos) {
        pattern = body.substr(0, options);
        // Options are read before the regular-expression test, so a regular expression with an
        // unknown option is counted as an unsupported option.
        if (!ParseOptions(body.substr(options + 1), rule)) {
            Drop(list, DropReason::UnsupportedOption, line);
            return;
        }
    }
    // "/ad/" is dropped here, while "//" is too short and is read as a plain pattern.
    if (pattern.size() > 2 && pattern.starts_with('/') && pattern.ends_with('/')) {
        Drop(list, DropReason::RegularExpression, line);
        return;
    }
    if (pattern.starts_with("||")) {
        // "||" is tested before "|", since both start with "|". E.g. "||ads.com^" sets
        // domainAnchor and leaves the pattern "ads.com^".
        rule.domainAnchor = true;
        pattern.remove_prefix(2);
    } else if (pattern.starts_with('|')) {
        rule.startAnchor = true;
        pattern.remove_prefix(1);
    }
    if (pattern.ends_with('|')) {
        rule.endAnchor = true;
        pattern.remove_suffix(1);
    }
    // A blank, or a "|" left over after the anchors as in "a|b", makes the line malformed.
    if (pattern.find_first_of(" \t|") != std::string_view::npos) {
        Drop(list, DropReason::Malformed, line);
        return;
    }
    std::string compact;
    // Runs of "*" collapse, so "a***b" becomes "a*b".
    for (const char c : pattern) {
        if (!(c == '*' && !compact.empty() && compact.back() == '*')) {
            compact += c;
        }
    }
    // matchCase is set by ParseOptions, which has already run.
    rule.pattern = rule.matchCase ? compact : AsciiLower(compact);
    // A blocking rule that matches every address, of every kind, on every page, would
    // block the web: no list means that.
    if ((rule.pattern.empty() || rule.pattern == "*") && !rule.exception &&
        rule.domains.included.empty() && rule.kinds == kDefaultKinds && rule.party == Party::Any) {
        Drop(list, DropReason::Malformed, line);
        return;
    }
    list.network.push_back(std::move(rule));
}

} // namespace

const char* DropReasonName(DropReason reason) {
    switch (reason) {
    case DropReason::RegularExpression:
        return "regular expression";
    case DropReason::ScriptOrProcedural:
        return "script or procedural rule";
    case DropReason::UnsupportedOption:
        return "option no engine applies alike";
    case DropReason::Malformed:
        return "malformed";
    }
    return "?";
}

void ParseFilterRule(std::string_view line, FilterList& list) {
    line = Trim(line);
    // "!" starts a comment and "[" starts a header line; neither is counted in `rules`.
    if (line.empty() || line.starts_with('!') || line.starts_with('[')) {
        return;
    }
    // The line is counted before it is parsed, so `rules` also includes lines that are dropped
    // later.
    ++list.rules;
    if (line.find('#') != std::string_view::npos && ParseHidingRule(line, list)) {
        return;
    }
    // AdGuard's HTML filtering ("$$", "$@$") works on the page's source.
    if (const std::size_t html = line.find("$$");
        html != std::string_view::npos || line.find("$@$") != std::string_view::npos) {
        // When only "$@$" occurs, html is npos and the min picks the other position. E.g.
        // "example.com$$script" is dropped, while "||x.com^$$" has "|" on its left side and goes
        // on to the network reader.
        const std::string_view domains = line.substr(0, std::min(html, line.find("$@$")));
        if (std::all_of(domains.begin(), domains.end(), IsDomainCharacter)) {
            Drop(list, DropReason::ScriptOrProcedural, line);
            return;
        }
    }
    ParseNetworkRule(line, list);
}

FilterList ParseFilterList(std::string_view text) {
    FilterList list;
    while (!text.empty()) {
        // Lines are cut at LF. A last line without one is still read, and empty text gives an
        // empty list.
        const std::size_t end = std::min(text.find('\n'), text.size());
        ParseFilterRule(text.substr(0, end), list);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return list;
}

} // namespace zefra
