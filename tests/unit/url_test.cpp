#include "net/url.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

struct UrlCase {
    Text url;
    Text host;
    Text hostWithPort;
    int port;
    Text path;
};

TEST(UrlDissection, SplitsEveryInputIntoHostPortAndPath) {
    const UrlCase cases[] = {
        {"http://Srv:81/a/b?c=1", "srv", "srv:81", 81, "/a/b?c=1"},
        {"Srv", "srv", "srv", 80, "/"},
        {"http://srv", "srv", "srv", 80, "/"},
        {"http://srv/", "srv", "srv", 80, "/"},
        {"http://srv:abc/x", "srv", "srv:abc", 0, "/x"},
        {"http://srv:/x", "srv", "srv:", 0, "/x"},
        {"http://srv:81.9/x", "srv", "srv:81.9", 81, "/x"},
        {"HTTP://srv/x", "http", "http:", 0, "//srv/x"},
        {"https://srv/x", "https", "https:", 0, "//srv/x"},
        {"go http://srv/x", "srv", "srv", 80, "/x"},
        {"http://tp/x", "tp", "tp", 80, "//tp/x"},
        {"", "", "", 80, "/"},
        {"http://", "", "", 80, "//"},
        {"http://SRV/Path", "srv", "srv", 80, "/Path"},
        // A port in full-width digits reads as its ASCII form.
        {"http://srv:\xA3\xB8\xA3\xB1/x", "srv", "srv:\xA3\xB8\xA3\xB1", 81, "/x"},
        // 0xB1 0x2F is one character; its trail byte does not end the host.
        {"http://\xB1/Q/p", "\xB1/q", "\xB1/q", 80, "/p"},
        // A port beyond 32 bits saturates instead of wrapping.
        {"http://srv:99999999999/", "srv", "srv:99999999999", 2147483647, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHost(c.url), c.host);
        EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort);
        EXPECT_EQ(UrlPort(c.url), c.port);
        EXPECT_EQ(UrlObjectPath(c.url), c.path);
    }
}

TEST(IsWebAddress, TakesTheSchemeAsABrowserWould) {
    const std::pair<Text, bool> cases[] = {
        {"http://a/", true},
        {"HTTPS://a/", true},
        {" \x01\thttp://a/ ", true},
        {"ht\ttp://a/", true}, // a browser drops the tab first
        {"http:a", true},
        {"javascript:alert(1)", false},
        {" JavaScript:alert(1)", false},
        {"java\nscript:alert(1)", false},
        {"\x1F javascript:x", false},
        {"data:text/html,<b>", false},
        {"file:///etc/passwd", false},
        {"httpx://a/", false},
        {"//host/path", false}, // relative: the server page's scheme, not the answer's
        {"/player.html", false},
        {"http", false},
        {"", false},
        {"\xD6\xD0:x", false},
    };
    for (const auto& [address, web] : cases) {
        EXPECT_EQ(IsWebAddress(address), web) << address;
    }
}

} // namespace
} // namespace zefra
