// What only the WinInet stack has: its cookie store is the process's, the one the hosted
// browser reads, so a handed-over cookie goes out with every later request; the
// requests of followed redirects are its own, and go with the handle they belong to.
#include "backends/windows/wininet_internet_api.h"
#include "net/http.h"
#include "support/raw_http_server.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wininet.h>

namespace zefra {
namespace {

using testing::RawHttpServer;
using windows_backend::WinInetInternetApi;

class NoEvents final : public EventPump {
public:
    void RunPending() override {}
};

TEST(WinInetInternetApi, HandedOverCookiesGoOutWithLaterRequestsOfAnyInstance) {
    RawHttpServer server(
        [](const std::string&) { return RawHttpServer::Answer("200 OK", "", "ok"); });
    struct Case {
        const char* name;
        const char* data;
        bool accepted;
    };
    const Case cases[] = {
        {"handed", "over; path=/", true},
        {"covered", "yes; Domain=127.0.0.1; path=/", true},
        {"foreign", "no; Domain=elsewhere.example; path=/", false},
    };
    // No session cookies of the tests before.
    InternetSetOptionA(nullptr, INTERNET_OPTION_END_BROWSER_SESSION, nullptr, 0);
    WinInetInternetApi handing;
    for (const Case& c : cases) {
        EXPECT_EQ(handing.SetCookie("http://127.0.0.1", c.name, c.data), c.accepted) << c.name;
    }
    WinInetInternetApi fetching;
    NoEvents events;
    EXPECT_EQ(HttpFetchText({fetching, events}, server.Url("/later")), "ok");
    const std::string request = server.Requests().at(0);
    const std::size_t line = request.find("\r\nCookie: ");
    ASSERT_NE(line, std::string::npos) << request;
    const std::string cookies = request.substr(line, request.find("\r\n", line + 2) - line);
    for (const Case& c : cases) {
        const std::string pair = std::string(c.name) + "=" +
                                 std::string(c.data).substr(0, std::string(c.data).find(';'));
        EXPECT_EQ(cookies.find(pair) != std::string::npos, c.accepted) << cookies;
    }
}

// Closing the internet handle first ends the requests below it, the followed one too;
// closing their handles afterwards does no harm to the handles made after them.
TEST(WinInetInternetApi, ClosingTheInternetHandleFirstEndsEverythingBelowIt) {
    RawHttpServer server([](const std::string& request) {
        if (request.find(" /old ") != std::string::npos) {
            return RawHttpServer::Answer("302 Found", "Location: /new\r\n", "moved");
        }
        return RawHttpServer::Answer("200 OK", "", "arrived");
    });
    WinInetInternetApi internet;
    const auto net = internet.Open("agent", InternetAccess::Direct, "");
    const auto connection = internet.Connect(net, "127.0.0.1", server.Port());
    const auto request = internet.OpenRequest(connection, "", "/old", "HTTP/1.1");
    ASSERT_TRUE(internet.Send(request, "", ""));
    ASSERT_EQ(server.Requests().size(), 2u);
    internet.Close(net);
    unsigned char buffer[64];
    EXPECT_EQ(internet.Read(request, buffer, sizeof buffer), 0u);

    NoEvents events;
    EXPECT_EQ(HttpFetchText({internet, events}, server.Url("/old")), "arrived");
    internet.Close(request);
    internet.Close(connection);
    EXPECT_EQ(HttpFetchText({internet, events}, server.Url("/old")), "arrived");
}

} // namespace
} // namespace zefra
