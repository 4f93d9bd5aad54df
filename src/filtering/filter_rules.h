// The rules of an ad-filter list in the common list syntax (one rule a line: "!" starts
// a comment; "@@" an exception; "||", "|", "*" and "^" in address patterns; options
// after "$"; "##" and "#@#" for hiding elements), read into the form that the
// request filter and the element hiding decide with. What no engine of the program can
// apply alike (scripts injected by the list, procedural selectors, rewritten or
// redirected requests, regular expressions) is dropped, counted by its reason.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zefra {

// What a request loads, as both engines can tell it.
enum class RequestKind : std::uint8_t {
    Document,    // the page itself (a top-level navigation)
    Subdocument, // a frame's page
    Script,
    Image,
    Stylesheet,
    Media,
    Font,
    XmlHttpRequest, // XHR and fetch
    WebSocket,
    Ping,
    Object,
    Other,
    Popup, // a page's new window
};
inline constexpr std::size_t kRequestKinds = 13;
using KindMask = std::uint16_t;
constexpr KindMask MaskOf(RequestKind kind) {
    return static_cast<KindMask>(1u << static_cast<unsigned>(kind));
}
// The kinds that a rule without kind options applies to: everything a page loads, not
// the page itself and not its new windows.
inline constexpr KindMask kDefaultKinds = static_cast<KindMask>(
    ((1u << kRequestKinds) - 1) & ~MaskOf(RequestKind::Document) & ~MaskOf(RequestKind::Popup));

enum class Party : std::uint8_t { Any, Third, First };

struct DomainList {
    std::vector<std::string> included; // lower case; empty: every domain
    std::vector<std::string> excluded;
};

struct NetworkRule {
    // The address pattern in lower case (unless `matchCase`), without its anchors.
    std::string pattern;
    bool domainAnchor = false; // "||": starts at the host or one of its label boundaries
    bool startAnchor = false;  // "|" at the start
    bool endAnchor = false;    // "|" at the end
    bool exception = false;    // "@@"
    bool important = false;
    bool matchCase = false;
    KindMask kinds = kDefaultKinds;
    Party party = Party::Any;
    DomainList domains; // of the page that makes the request
    // Exceptions that switch element hiding off on the pages they match.
    bool hidingOff = false;        // $elemhide
    bool genericHidingOff = false; // $generichide
};

struct HidingRule {
    std::string selector;
    DomainList domains; // no included domain: generic
    bool exception = false;
};

enum class DropReason : std::uint8_t {
    RegularExpression,
    ScriptOrProcedural, // "#?#", "#$#", "#%#", "##+js", procedural pseudo-classes
    UnsupportedOption,  // $redirect, $csp, $removeparam, ...
    Malformed,
};
inline constexpr std::size_t kDropReasons = 4;
const char* DropReasonName(DropReason reason);

struct FilterList {
    std::vector<NetworkRule> network;
    std::vector<HidingRule> hiding;
    std::size_t rules = 0; // lines that are rules (not comments, not blank, not headers)
    std::array<std::size_t, kDropReasons> dropped{};
    // The first dropped rules of each reason, for the converter's report.
    std::array<std::vector<std::string>, kDropReasons> droppedExamples{};

    std::size_t Kept() const { return network.size() + hiding.size(); }
};

// Reads a list's text (UTF-8; lines end in LF or CR LF). Never fails: what cannot be
// read is dropped as malformed.
FilterList ParseFilterList(std::string_view text);

// One rule, appended to `list`; the same reading as ParseFilterList's for each line.
void ParseFilterRule(std::string_view line, FilterList& list);

} // namespace zefra
