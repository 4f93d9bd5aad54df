// HttpFetch over the platform's HTTP stack against servers on loopback: the bytes that
// arrive on the wire and what comes back. Every backend runs these cases.
#include "contract/backend_under_test.h"
#include "net/http.h"
#include "support/raw_http_server.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace zefra {
namespace {

using testing::ComparableRequest;
using testing::HttpStackUnderTest;
using testing::MakeHttpStackUnderTest;
using testing::RawHttpServer;
using testing::RawReply;

const std::string kAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
const std::string kAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n";

class NoEvents final : public EventPump {
public:
    void RunPending() override {}
};

class HttpClientTest : public ::testing::Test {
protected:
    NoEvents noEvents;
    std::unique_ptr<HttpStackUnderTest> stack = MakeHttpStackUnderTest();
    InternetApi& internet = stack->Internet();
    HttpPorts ports{internet, noEvents};

    std::string Host(const RawHttpServer& server) const {
        return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
    }
};

// The exact request text for each way of calling: what follows the request line, Host
// and User-Agent ({url} stands for the request's address).
struct ExactRequest {
    const char* what;
    const char* path;
    const char* method;
    const char* headers; // the caller's lines
    const char* postData;
    const char* requestLine;
    const char* rest;
};

const ExactRequest kExactRequests[] = {
    {"the caller's lines in order, then the default lines", "/a/b?c=1&d=%41", "",
     "X-Second: 2\r\nx-first: 1\r\nReferer: http://home/\r\nX-Empty:\r\nX-Last: 9", "",
     "GET /a/b?c=1&d=%41 HTTP/1.1",
     "X-Second: 2\r\nx-first: 1\r\nReferer: http://home/\r\nX-Empty:\r\nX-Last: 9"
     "{accept}Accept-Language: zh-cn\r\n\r\n"},
    {"a POST with its body and its two lines", "/form", "POST", "", "a=1&b=2",
     "POST /form HTTP/1.1",
     "{accept}Referer: {url}\r\nAccept-Language: zh-cn\r\n"
     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\na=1&b=2"},
    // Without a body neither line is added by the request; the stack frames the empty
    // body with its own Content-Length.
    {"a POST without a body", "/form", "post", "", "", "post /form HTTP/1.1",
     "{accept}Referer: {url}\r\nAccept-Language: zh-cn\r\nContent-Length: 0\r\n\r\n"},
};

TEST_F(HttpClientTest, SendsTheExactRequestText) {
    RawHttpServer server(
        [](const std::string&) { return RawHttpServer::Answer("200 OK", "", "ok"); });
    for (const ExactRequest& c : kExactRequests) {
        SCOPED_TRACE(c.what);
        const std::string url = server.Url(c.path);
        Text headers = c.headers;
        EXPECT_EQ(HttpFetchText(ports, url, c.method, "", &headers, c.postData), "ok");
        std::string rest = c.rest;
        for (const auto& [name, value] :
             {std::pair<std::string, std::string>{"{accept}", kAccept}, {"{url}", url}}) {
            const auto at = rest.find(name);
            if (at != std::string::npos) {
                rest.replace(at, name.size(), value);
            }
        }
        EXPECT_EQ(
            ComparableRequest(server.Requests().back()),
            ComparableRequest(std::string(c.requestLine) + "\r\n" + Host(server) + kAgent + rest));
    }
}

TEST_F(HttpClientTest, SendsTheVerbAsWrittenAndAPathOfAnyBytesAsIs) {
    RawHttpServer server(
        [](const std::string&) { return RawHttpServer::Answer("200 OK", "", ""); });
    HttpFetch(ports, server.Url("/p q/\xD6\xD0#frag"), "get");
    const std::string request = server.Requests().at(0);
    EXPECT_EQ(ComparableRequest(request.substr(0, request.find("\r\n"))),
              ComparableRequest("get /p q/\xD6\xD0#frag HTTP/1.1"));
}

TEST_F(HttpClientTest, ReturnsBodiesWholeWhateverTheStatus) {
    const std::string zeros("a\0b\0\0c", 6);
    RawHttpServer server([&](const std::string& request) {
        if (request.find(" /zeros ") != std::string::npos) {
            return RawHttpServer::Answer("200 OK", "", zeros);
        }
        if (request.find(" /empty ") != std::string::npos) {
            return RawHttpServer::Answer("200 OK", "", "");
        }
        return RawHttpServer::Answer("404 Not Found", "", "no such page");
    });
    EXPECT_EQ(HttpFetch(ports, server.Url("/zeros")), Bytes(zeros.begin(), zeros.end()));
    EXPECT_EQ(HttpFetchText(ports, server.Url("/zeros")), "a");
    EXPECT_EQ(HttpFetch(ports, server.Url("/empty")), Bytes{});
    Text response;
    EXPECT_EQ(HttpFetchText(ports, server.Url("/missing"), "", "", nullptr, "", &response),
              "no such page");
    EXPECT_EQ(response,
              "HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\nConnection: close\r\n\r\n");
}

TEST_F(HttpClientTest, GoesThroughAnHttpProxy) {
    RawHttpServer proxy(
        [](const std::string&) { return RawHttpServer::Answer("200 OK", "", "via proxy"); });
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
    EXPECT_EQ(HttpFetchText(ports, "http://zefra.invalid:81/x?y", "", proxyAddress), "via proxy");
    const std::string request = proxy.Requests().at(0);
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET http://zefra.invalid:81/x?y HTTP/1.1");
    EXPECT_NE(request.find("\r\nReferer: http://zefra.invalid:81/x?y\r\n"), std::string::npos);
    // Any path, byte for byte, in the absolute form a proxy needs.
    for (const std::string address :
         {"http://zefra.invalid/p q/\xD6\xD0?x#f", "http://zefra.invalid:81/\xD6\xD0",
          "http://zefra.invalid/plain?y"}) {
        HttpFetch(ports, address, "", proxyAddress);
        const std::string sent = proxy.Requests().back();
        EXPECT_EQ(ComparableRequest(sent.substr(0, sent.find("\r\n"))),
                  ComparableRequest("GET " + address + " HTTP/1.1"));
    }
    // Blanks around the address are the platform list's separators.
    EXPECT_EQ(HttpFetchText(ports, "http://zefra.invalid/", "", " " + proxyAddress + " "),
              "via proxy");
}

TEST_F(HttpClientTest, HandsCookiesToTheStoreAndSendsThemOnLaterRequests) {
    RawHttpServer server([](const std::string& request) {
        if (request.find(" /set ") != std::string::npos) {
            return RawHttpServer::Answer(
                "200 OK",
                "Set-Cookie: lang=zh; path=/\r\n"
                "Set-Cookie: other=1; Domain=elsewhere.example; path=/\r\n",
                "set");
        }
        return RawHttpServer::Answer("200 OK", "", "plain");
    });
    HttpFetch(ports, server.Url("/set"));
    EXPECT_EQ(stack->HandedOverCookies(),
              std::vector<std::string>{"http://127.0.0.1 | lang | zh; path=/"});
    HttpFetch(ports, server.Url("/later"));
    EXPECT_NE(server.Requests().at(1).find("\r\nCookie: lang=zh\r\n"), std::string::npos);
}

TEST_F(HttpClientTest, EveryRequestReachesTheServerThoughTheAnswerMayBeKept) {
    std::atomic<int> served{0};
    RawHttpServer server([&](const std::string&) {
        return RawHttpServer::Answer("200 OK",
                                     "Cache-Control: public, max-age=86400\r\n"
                                     "Expires: Fri, 01 Jan 2100 00:00:00 GMT\r\n"
                                     "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n"
                                     "ETag: \"same\"\r\n",
                                     "answer " + std::to_string(++served));
    });
    for (const char* answer : {"answer 1", "answer 2"}) {
        EXPECT_EQ(HttpFetchText(ports, server.Url("/kept")), answer);
    }
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Nor is the second one a question whether a kept copy is still good.
    EXPECT_EQ(requests[1].find("\r\nIf-"), std::string::npos) << requests[1];
}

TEST_F(HttpClientTest, AHeaderBlockOver1024BytesLeavesSpacesButTheBodyArrives) {
    RawHttpServer server([](const std::string&) {
        return RawHttpServer::Answer("200 OK",
                                     "X-Big: " + std::string(1100, 'x') +
                                         "\r\n"
                                         "Set-Cookie: a=b\r\n",
                                     "body");
    });
    Text response;
    EXPECT_EQ(HttpFetchText(ports, server.Url("/"), "", "", nullptr, "", &response), "body");
    EXPECT_EQ(response, Text(1024, ' '));
    EXPECT_TRUE(stack->HandedOverCookies().empty());
}

TEST_F(HttpClientTest, ASilentServerEndsTheBodyAfterTheReceiveTimeOut) {
    RawHttpServer server([](const std::string&) { return RawReply{{}, {}, true, nullptr}; });
    Text response;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpFetch(ports, server.Url("/"), "", "", nullptr, "", &response), Bytes{});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(response, Text(1024, ' '));
}

TEST_F(HttpClientTest, ARefusedConnectionGivesAnEmptyBody) {
    Text response;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()) + "/";
    EXPECT_EQ(HttpFetch(ports, url, "", "", nullptr, "", &response), Bytes{});
    EXPECT_EQ(response, Text(1024, ' '));
}

TEST_F(HttpClientTest, FollowsARedirectAndReportsTheFinalHeaders) {
    RawHttpServer server([](const std::string& request) {
        if (request.find(" /old ") != std::string::npos) {
            return RawHttpServer::Answer("302 Found", "Location: /new\r\n", "moved");
        }
        return RawHttpServer::Answer("200 OK", "X-Final: yes\r\n", "arrived");
    });
    Text response;
    EXPECT_EQ(HttpFetchText(ports, server.Url("/old"), "", "", nullptr, "", &response), "arrived");
    EXPECT_EQ(response,
              "HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: 7\r\nConnection: close\r\n\r\n");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].substr(0, 19), "GET /new HTTP/1.1\r\n");
}

TEST_F(HttpClientTest, ARedirectThatTurnsAPostIntoAGetSendsNoBodyLines) {
    RawHttpServer server([](const std::string& request) {
        for (const char* status :
             {"301 Moved", "302 Found", "303 See Other", "307 Temporary", "308 Permanent"}) {
            const std::string code = std::string(status).substr(0, 3);
            if (request.find(" /" + code + " ") != std::string::npos) {
                return RawHttpServer::Answer(status, "Location: /to" + code + "\r\n", "moved");
            }
        }
        return RawHttpServer::Answer("200 OK", "", "arrived");
    });
    for (const std::string code : {"301", "302", "303"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(HttpFetchText(ports, server.Url("/" + code), "POST", "", nullptr, "a=1"),
                  "arrived");
        const std::string followed = server.Requests().back();
        EXPECT_EQ(followed.substr(0, followed.find("\r\n")), "GET /to" + code + " HTTP/1.1");
        EXPECT_EQ(followed.find("Content-"), std::string::npos) << followed;
        EXPECT_TRUE(followed.ends_with("\r\n\r\n")) << followed;
    }
    for (const std::string code : {"307", "308"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(HttpFetchText(ports, server.Url("/" + code), "POST", "", nullptr, "a=1"),
                  "arrived");
        const std::string followed = server.Requests().back();
        EXPECT_EQ(followed.substr(0, followed.find("\r\n")), "POST /to" + code + " HTTP/1.1");
        EXPECT_NE(followed.find("\r\nContent-Length: 3\r\n"), std::string::npos) << followed;
        EXPECT_TRUE(followed.ends_with("\r\n\r\na=1")) << followed;
    }
}

TEST_F(HttpClientTest, AChunkedAnswersTrailersAreNotPartOfTheHeaderBlock) {
    RawHttpServer server([](const std::string&) {
        return RawReply{{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n"
                         "Connection: close\r\n\r\n4\r\nbody\r\n0\r\nX-Sum: 9\r\n\r\n"},
                        {},
                        false,
                        nullptr};
    });
    Text response;
    EXPECT_EQ(HttpFetchText(ports, server.Url("/"), "", "", nullptr, "", &response), "body");
    EXPECT_EQ(response, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n"
                        "Connection: close\r\n\r\n");
}

TEST_F(HttpClientTest, RedirectsEndAtTheLimitAndNeverLeaveHttp) {
    RawHttpServer server([](const std::string& request) {
        if (request.find(" /loop ") != std::string::npos) {
            return RawHttpServer::Answer("302 Found", "Location: /loop\r\n", "again");
        }
        if (request.find(" /file ") != std::string::npos) {
            return RawHttpServer::Answer("302 Found", "Location: file:///etc/passwd\r\n", "x");
        }
        return RawHttpServer::Answer("302 Found", "Location: https://127.0.0.1:1/\r\n", "x");
    });
    for (const char* path : {"/loop", "/file", "/https"}) {
        EXPECT_EQ(HttpFetch(ports, server.Url(path)), Bytes{}) << path;
    }
    EXPECT_LE(server.Requests().size(), 1u + 11u + 2u); // at most 10 redirects followed
}

TEST_F(HttpClientTest, AReadReturnsWhatHasArrivedWithoutWaitingForMore) {
    std::promise<void> firstReadDone;
    auto firstRead = firstReadDone.get_future();
    RawHttpServer server([&](const std::string&) {
        return RawReply{
            {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nfirst", "second"},
            [&] { firstRead.wait(); },
            false,
            nullptr};
    });
    const auto net = internet.Open("agent", InternetAccess::Direct, "");
    const auto connection = internet.Connect(net, "127.0.0.1", server.Port());
    const auto request = internet.OpenRequest(connection, "", "/", "HTTP/1.1");
    ASSERT_TRUE(internet.Send(request, "", ""));
    unsigned char buffer[2048];
    ASSERT_EQ(internet.Read(request, buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, buffer + 5), "first");
    firstReadDone.set_value();
    std::string rest;
    while (const auto n = internet.Read(request, buffer, sizeof buffer)) {
        rest.append(buffer, buffer + n);
    }
    EXPECT_EQ(rest, "secon");
    for (const auto handle : {request, connection, net}) {
        internet.Close(handle);
    }
}

// The request is on the wire when Send returns, before any read and before the events
// that a caller lets run first.
TEST_F(HttpClientTest, TheRequestIsOnTheWireWhenSendReturns) {
    RawHttpServer server(
        [](const std::string&) { return RawHttpServer::Answer("200 OK", "", "ok"); });
    const auto net = internet.Open("agent", InternetAccess::Direct, "");
    const auto connection = internet.Connect(net, "127.0.0.1", server.Port());
    const auto request = internet.OpenRequest(connection, "", "/sent", "HTTP/1.1");
    ASSERT_TRUE(internet.Send(request, "", ""));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].rfind("GET /sent HTTP/1.1\r\n", 0), 0u);
    for (const auto handle : {request, connection, net}) {
        internet.Close(handle);
    }
}

// An event handler that starts a request of its own while the outer one reads.
class NestingEvents final : public EventPump {
public:
    std::function<void()> action;
    void RunPending() override {
        if (action) {
            auto run = std::move(action);
            action = nullptr;
            run();
        }
    }
};

TEST_F(HttpClientTest, ANestedRequestStartedDuringAReadCompletesFirst) {
    std::promise<void> nestedDone;
    auto nestedFinished = nestedDone.get_future();
    std::atomic<bool> innerFinishedFirst{false};
    RawHttpServer server([&](const std::string& request) {
        if (request.find(" /inner ") != std::string::npos) {
            return RawHttpServer::Answer("200 OK", "", "inner body");
        }
        return RawReply{
            {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nouter", " body"},
            [&] {
                innerFinishedFirst =
                    nestedFinished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
            },
            false,
            nullptr};
    });
    NestingEvents events;
    const auto nestedStack = MakeHttpStackUnderTest(&events);
    const HttpPorts nestedPorts{nestedStack->Internet(), events};
    Text inner;
    events.action = [&] {
        events.action = [&] {
            inner = HttpFetchText(nestedPorts, server.Url("/inner"));
            nestedDone.set_value();
        };
    };
    EXPECT_EQ(HttpFetchText(nestedPorts, server.Url("/outer")), "outer body");
    EXPECT_EQ(inner, "inner body");
    EXPECT_TRUE(innerFinishedFirst); // the outer body's rest was held back until then
}

} // namespace
} // namespace zefra
