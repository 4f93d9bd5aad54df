// The decisions that every engine must make alike, as data: one small list in the common
// syntax, the requests that it blocks or lets through, and the selectors that it hides
// or not on a host. The core's unit suite checks them against the decisions themselves;
// each backend's suite checks them as its engine applies them.
#pragma once

#include "filtering/filter_rules.h"

#include <string_view>
#include <vector>

namespace zefra::filter_cases {

inline constexpr std::string_view kList = R"(! Title: cases
[Adblock Plus 2.0]
||ads.example^
||tracker.test^$third-party
||cdn.example/banner/
/pop-ad/*$popup
-advert-
|http://exact.test/start
swf|
||img.example^$image,script
||media.example^$~media
||frame.example^$subdocument,domain=player.test|~free.player.test
@@||ads.example/allowed/$script
||important.example^$important
@@||important.example/nope
@@||trusted.test^$document
||site.test^$popup
##.ad-banner
##div[id^="ad-"]
player.test##.player-overlay
~free.player.test,player.test##.sponsor
#@#.ad-banner-ok
player.test#@#div[id^="ad-"]
example.org##+js(nowebrtc)
example.org#?#div:has-text(Ad)
||redirect.test^$redirect=noopjs
/^https?:\/\/regex\.test\//
)";

struct RequestCase {
    const char* address;
    const char* page;
    RequestKind kind;
    bool blocked;
};

inline const std::vector<RequestCase>& RequestCases() {
    using enum RequestKind;
    static const std::vector<RequestCase> cases{
        // "||" anchors at the host or a subdomain, never inside a label.
        {"http://ads.example/x.js", "http://player.test/", Script, true},
        {"https://cdn.ads.example:8443/x.png", "http://player.test/", Image, true},
        {"http://myads.example/x.js", "http://player.test/", Script, false},
        {"http://ads.example.org/x.js", "http://player.test/", Script, false},
        // "^" stands for a separator or the end, never a letter.
        {"http://ads.example", "http://player.test/", Script, true},
        // Third-party only: the same site's own requests get through.
        {"http://tracker.test/p.gif", "http://player.test/", Image, true},
        {"http://tracker.test/p.gif", "http://www.tracker.test/", Image, false},
        // Paths, wildcards, anchors at the start and the end.
        {"http://cdn.example/banner/1.jpg", "http://player.test/", Image, true},
        {"http://cdn.example/video/1.mp4", "http://player.test/", Media, false},
        {"http://x.test/a-advert-b.js", "http://player.test/", Script, true},
        {"http://exact.test/start?x=1", "http://player.test/", Script, true},
        {"https://exact.test/start", "http://player.test/", Script, false},
        {"http://x.test/movie.swf", "http://player.test/", Object, true},
        {"http://x.test/movie.swf?x", "http://player.test/", Object, false},
        // Kinds: only those named, or all but those negated.
        {"http://img.example/a", "http://player.test/", Image, true},
        {"http://img.example/a", "http://player.test/", Stylesheet, false},
        {"http://media.example/a", "http://player.test/", Media, false},
        {"http://media.example/a", "http://player.test/", XmlHttpRequest, true},
        // Page domains: included, and excluded beneath an included one.
        {"http://frame.example/f.html", "http://player.test/", Subdocument, true},
        {"http://frame.example/f.html", "http://a.player.test/p", Subdocument, true},
        {"http://frame.example/f.html", "http://free.player.test/", Subdocument, false},
        {"http://frame.example/f.html", "http://other.test/", Subdocument, false},
        // Exceptions beat blocking rules; important rules beat exceptions.
        {"http://ads.example/allowed/a.js", "http://player.test/", Script, false},
        {"http://ads.example/allowed/a.png", "http://player.test/", Image, true},
        {"http://important.example/nope", "http://player.test/", Script, true},
        // A page excepted as a document lets everything on it through.
        {"http://ads.example/x.js", "http://trusted.test/page", Script, false},
        // New windows: only rules that name pop-ups, and those only.
        {"http://x.test/pop-ad/1", "http://player.test/", Popup, true},
        {"http://x.test/pop-ad/1", "http://player.test/", Script, false},
        {"http://ads.example/x", "http://player.test/", Popup, false},
        {"http://site.test/landing", "http://player.test/", Popup, true},
        // The page itself is no subresource.
        {"http://ads.example/", "", Document, false},
        // Rules no engine applies alike are dropped, not half applied.
        {"http://redirect.test/x.js", "http://player.test/", Script, false},
        {"http://regex.test/x.js", "http://player.test/", Script, false},
        // Case does not matter in addresses.
        {"HTTP://ADS.EXAMPLE/X.JS", "http://player.test/", Script, true},
    };
    return cases;
}

struct HidingCase {
    const char* host;
    const char* selector;
    bool hidden;
};

inline const std::vector<HidingCase>& HidingCases() {
    static const std::vector<HidingCase> cases{
        {"any.test", ".ad-banner", true},
        {"any.test", "div[id^=\"ad-\"]", true},
        {"player.test", "div[id^=\"ad-\"]", false}, // excepted there
        {"www.player.test", "div[id^=\"ad-\"]", false},
        {"player.test", ".player-overlay", true},
        {"a.player.test", ".player-overlay", true},
        {"any.test", ".player-overlay", false},
        {"player.test", ".sponsor", true},
        {"free.player.test", ".sponsor", false},
        {"any.test", ".ad-banner-ok", false},
    };
    return cases;
}

} // namespace zefra::filter_cases
