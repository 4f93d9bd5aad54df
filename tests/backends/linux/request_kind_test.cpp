// What the web process extension takes a request to load, from what WebKit puts in it.
#include "backends/linux/request_kind.h"

#include <gtest/gtest.h>

namespace zefra::linux_backend {
namespace {

TEST(KindOfRequest, FromTheFetchDestinationElseTheAcceptLineElseTheExtension) {
    using enum RequestKind;
    const struct {
        const char* destination;
        const char* accept;
        const char* address;
        bool mainFrameLoad;
        RequestKind kind;
    } cases[] = {
        {"document", "text/html", "http://a.test/", true, Document},
        {"document", "text/html", "http://a.test/f.html", false, Subdocument},
        {"iframe", "text/html", "http://a.test/f.html", false, Subdocument},
        {"script", "*/*", "http://a.test/x", false, Script},
        {"image", "image/webp,*/*", "http://a.test/x", false, Image},
        {"style", "text/css,*/*;q=0.1", "http://a.test/x", false, Stylesheet},
        {"video", "*/*", "http://a.test/x", false, Media},
        {"empty", "*/*", "http://a.test/x.js", false, XmlHttpRequest},
        // Without fetch metadata.
        {"", "text/html,application/xhtml+xml", "http://a.test/", false, Subdocument},
        {"", "image/avif,image/webp", "http://a.test/p", false, Image},
        {"", "*/*", "http://a.test/lib.JS?v=1", false, Script},
        {"", "*/*", "http://a.test/v/seg.m3u8#t", false, Media},
        {"", "*/*", "http://a.test/v.d/noext", false, Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindOfRequest(c.destination, c.accept, c.address, c.mainFrameLoad), c.kind)
            << c.destination << " " << c.accept << " " << c.address;
    }
}

} // namespace
} // namespace zefra::linux_backend
