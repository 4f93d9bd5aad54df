// HttpFetch step by step against a recording fake of the platform's HTTP stack.
#include "fakes/recording_internet_api.h"
#include "net/http.h"

#include <gtest/gtest.h>

namespace zefra {
namespace {

using fakes::CallLog;
using fakes::RecordingEventPump;
using fakes::RecordingInternetApi;

const Text kAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
const Text kLanguage = "Accept-Language: zh-cn\r\n";
const Text kUrl = "http://Srv:81/a/b?c=1";

class HttpFetchTest : public ::testing::Test {
protected:
    CallLog log;
    RecordingInternetApi net{log};
    RecordingEventPump events{log};
    HttpPorts ports{net, events};
};

TEST_F(HttpFetchTest, CompletesTheHeaderTextWithTheDefaultLines) {
    struct Case {
        const char* what;
        Text method, headers, postData;
        Text sent;
    };
    const Text referer = "Referer: " + kUrl + "\r\n";
    const Case cases[] = {
        {"nothing given", "", "", "", kAccept + referer + kLanguage},
        {"a referer in any case", "", "referer: x\r\n", "", "referer: x\r\n" + kAccept + kLanguage},
        {"no space after the colon does not count", "", "Referer:x\r\n", "",
         "Referer:x\r\n" + kAccept + referer + kLanguage},
        {"a last line without CR LF is joined", "", "X-A: 1", "",
         "X-A: 1" + kAccept + referer + kLanguage},
        {"a value that contains the name", "", "X-Note: see Accept: this\r\n", "",
         "X-Note: see Accept: this\r\n" + referer + kLanguage},
        {"lower-case get", "get", "", "", kAccept + referer + kLanguage},
        {"POST without a body", "POST", "", "", kAccept + referer + kLanguage},
        {"POST with a body", "post", "", "a=1&b=2",
         kAccept + referer + kLanguage +
             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n"},
        {"POST with the caller's Content-Length", "POST", "Content-Length: 3\r\n", "a=1",
         "Content-Length: 3\r\n" + kAccept + referer + kLanguage +
             "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n"},
        {"POST with the caller's Content-Type", "POST", "content-type: text/plain\r\n", "x",
         "content-type: text/plain\r\n" + kAccept + referer + kLanguage + "Content-Length: 1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Text headers = c.headers;
        HttpFetch(ports, kUrl, c.method, "", &headers, c.postData);
        EXPECT_EQ(net.sentHeaders, c.sent);
        EXPECT_EQ(headers, c.sent);    // completed in place
        EXPECT_EQ(net.verb, c.method); // sent exactly as written
        EXPECT_EQ(net.sentBody, ToUpperAscii(c.method) == "POST" ? c.postData : "");
    }
}

TEST_F(HttpFetchTest, PostDataEndsAtItsFirstZeroByte) {
    Text headers;
    HttpFetch(ports, kUrl, "POST", "", &headers, Text("a=1\0b=2", 7));
    EXPECT_EQ(net.sentBody, "a=1");
    EXPECT_NE(headers.find("\r\nContent-Length: 3\r\n"), Text::npos) << headers;
}

TEST_F(HttpFetchTest, DissectsTheUrlAndOpensForDirectAccess) {
    HttpFetch(ports, kUrl);
    EXPECT_EQ(net.agent, "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)");
    const CallLog opening(log.begin(), log.begin() + 4);
    EXPECT_EQ(opening,
              (CallLog{"open direct", "connect srv 81", "request [] /a/b?c=1 HTTP/1.1", "send"}));
}

TEST_F(HttpFetchTest, UsesTheProxyUnlessItIsBlank) {
    const std::pair<Text, Text> cases[] = {
        {"", "open direct"},
        {"   ", "open direct"},
        {" \xA1\xA1 ", "open direct"}, // a full-width space is blank too
        {"srv:81", "open proxy http=srv:81"},
        {" srv:81", "open proxy http= srv:81"}, // the list keeps the caller's text
    };
    for (const auto& [proxy, opened] : cases) {
        log.clear();
        HttpFetch(ports, kUrl, "", proxy);
        EXPECT_EQ(log.front(), opened) << "'" << proxy << "'";
    }
}

TEST_F(HttpFetchTest, ClosesWhatItOpenedOnEveryFailurePath) {
    struct Case {
        const char* what;
        bool failOpen, failConnect, failRequest;
        Text method;
        CallLog calls;
        Text headersAfter;
    };
    const Text untouched = "X: 1\r\n";
    const Case cases[] = {
        {"no internet handle", true, false, false, "", {"open direct"}, untouched},
        {"no connection",
         false,
         true,
         false,
         "",
         {"open direct", "connect srv 81", "close internet"},
         untouched},
        {"no request",
         false,
         false,
         true,
         "",
         {"open direct", "connect srv 81", "request [] /a/b?c=1 HTTP/1.1", "close connection",
          "close internet"},
         untouched},
        {"unsupported verb",
         false,
         false,
         false,
         "PUT",
         {"open direct", "connect srv 81", "request [PUT] /a/b?c=1 HTTP/1.1", "close request",
          "close connection", "close internet"},
         untouched + kAccept + "Referer: " + kUrl + "\r\n" + kLanguage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        net.failOpen = c.failOpen;
        net.failConnect = c.failConnect;
        net.failRequest = c.failRequest;
        Text headers = untouched;
        Text response = "unchanged";
        EXPECT_EQ(HttpFetch(ports, kUrl, c.method, "", &headers, "", &response),
                  HttpFetchFailure());
        EXPECT_EQ(log, c.calls);
        EXPECT_EQ(headers, c.headersAfter);
        EXPECT_EQ(response, "unchanged");
    }
    for (const Text verb : {"HEAD", "DELETE"}) {
        log.clear();
        net.failOpen = net.failConnect = net.failRequest = false;
        EXPECT_EQ(HttpFetch(ports, kUrl, verb), HttpFetchFailure());
        EXPECT_EQ(std::count(log.begin(), log.end(), "send"), 0);
    }
}

TEST_F(HttpFetchTest, LetsEventsRunBeforeEveryReadAndAfterEveryHeaderLine) {
    net.bodyChunks = {"abc", "de"};
    net.rawHeaders = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nX: y\r\n\r\n";
    EXPECT_EQ(HttpFetch(ports, kUrl), BytesFromText("abcde"));
    const CallLog expected{"open direct",
                           "connect srv 81",
                           "request [] /a/b?c=1 HTTP/1.1",
                           "send",
                           "events",
                           "read",
                           "events",
                           "read",
                           "events",
                           "read",
                           "query headers",
                           "close request",
                           "close connection",
                           "close internet",
                           "events",
                           "cookie",
                           "events",
                           "events",
                           "events"};
    EXPECT_EQ(log, expected);
}

TEST_F(HttpFetchTest, ReturnsTheWholeBodyAsBytesAndUpToTheFirstZeroAsText) {
    net.bodyChunks = {std::string("ab\0cd", 5)};
    EXPECT_EQ(HttpFetch(ports, kUrl), (Bytes{'a', 'b', 0, 'c', 'd'}));
    RecordingInternetApi again{log};
    again.bodyChunks = {std::string("ab\0cd", 5)};
    EXPECT_EQ(HttpFetchText(HttpPorts{again, events}, kUrl), "ab");
    EXPECT_EQ(TextFromBytes(HttpFetchFailure()), "");
    EXPECT_EQ(HttpFetchFailure(), Bytes(255, 0));
}

TEST_F(HttpFetchTest, AnAnnouncedLengthIsOnlyAHint) {
    // A server that announces more, less or an absurd size: the body is what arrives.
    for (const std::uint64_t announced :
         {std::uint64_t{2}, std::uint64_t{100}, ~std::uint64_t{0}}) {
        RecordingInternetApi api{log};
        api.announcedSize = announced;
        api.bodyChunks = {"abc", "de"};
        EXPECT_EQ(HttpFetch(HttpPorts{api, events}, kUrl), BytesFromText("abcde")) << announced;
    }
    // Large bodies arrive whole and in order however the announcement and the body's
    // blocks fall.
    std::string large;
    for (int i = 0; large.size() < 700'000; ++i) {
        large += std::to_string(i) + ',';
    }
    for (const std::uint64_t announced :
         {std::uint64_t{0}, std::uint64_t{3000}, std::uint64_t{700'000}}) {
        RecordingInternetApi api{log};
        api.announcedSize = announced;
        api.bodyChunks = {large.substr(0, 1000), large.substr(1000)};
        EXPECT_EQ(HttpFetch(HttpPorts{api, events}, kUrl), BytesFromText(large)) << announced;
    }
}

TEST_F(HttpFetchTest, AFailedSendGivesAnEmptyBodyAndSpacesForHeaders) {
    Text response;
    EXPECT_EQ(HttpFetch(ports, kUrl, "", "", nullptr, "", &response), Bytes{});
    EXPECT_EQ(response, Text(1024, ' '));
    EXPECT_TRUE(net.cookies.empty());
}

TEST_F(HttpFetchTest, AHeaderBlockThatDoesNotFitLeavesSpacesAndHandsNoCookies) {
    net.rawHeaders = "HTTP/1.1 200 OK\r\nSet-Cookie: a=b\r\nX: " + Text(1000, 'x') + "\r\n\r\n";
    Text response;
    HttpFetch(ports, kUrl, "", "", nullptr, "", &response);
    EXPECT_EQ(response, Text(1024, ' '));
    EXPECT_TRUE(net.cookies.empty());
    // 1023 bytes and its zero fit exactly.
    net.rawHeaders = "HTTP/1.1 200 OK\r\nX: " + Text(1023 - 24, 'x') + "\r\n\r\n";
    ASSERT_EQ(net.rawHeaders.size(), 1023u);
    HttpFetch(ports, kUrl, "", "", nullptr, "", &response);
    EXPECT_EQ(response, net.rawHeaders);
}

TEST_F(HttpFetchTest, HandsOverEveryLineThatHoldsSetCookie) {
    net.rawHeaders = "HTTP/1.1 200 OK\r\n"
                     "Set-Cookie: lang=zh; path=/\r\n"
                     "set-cookie: flag\r\n"
                     "X-Note: see Set-Cookie: a=b\r\n"
                     "SET-COOKIE: k=v=w\n"
                     "\r\n";
    Text response;
    HttpFetch(ports, kUrl, "", "", nullptr, "", &response);
    EXPECT_EQ(response, net.rawHeaders); // the whole block stays
    using Cookie = RecordingInternetApi::Cookie;
    const std::vector<Cookie> expected{
        {"http://srv", "lang", "zh; path=/"},
        {"http://srv", "", "flag"},
        {"http://srv", "Set-Cookie: a", "b"},
        {"http://srv", "k", "v=w"},
    };
    EXPECT_EQ(net.cookies, expected);
}

} // namespace
} // namespace zefra
