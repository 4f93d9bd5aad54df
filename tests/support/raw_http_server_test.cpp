// The loopback test server against a plain client socket: the bytes it records and sends,
// the pacing of parts, silence that lasts until the server goes, and a port nobody holds.
#include "support/raw_http_server.h"
#include "support/sockets.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zefra::testing {
namespace {

using sockets::CloseSocket;
using sockets::kNoSocket;
using sockets::kRefused;
using sockets::LastError;
using sockets::Socket;
using sockets::UseSockets;

// Counts releases; each Acquire waits for one of its own. (std::counting_semaphore of
// mingw-w64's libstdc++ 12 loses wake-ups under Wine.)
class Tokens {
public:
    void Release() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        released_.notify_one();
    }
    void Acquire() {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return count_ > 0; });
        --count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    int count_ = 0;
};

// A blocking connection to a port on loopback.
class Client {
public:
    explicit Client(int port) {
        UseSockets();
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<unsigned short>(port));
        if (socket_ == kNoSocket ||
            ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            error_ = LastError();
        }
    }
    ~Client() {
        if (socket_ != kNoSocket) {
            CloseSocket(socket_);
        }
    }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // 0 once connected, else the platform's error number of the attempt.
    int Error() const { return error_; }

    void Send(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const auto n =
                ::send(socket_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
            if (n <= 0) {
                ADD_FAILURE() << "send failed: " << LastError();
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }

    // `count` bytes, or fewer when the connection ends first.
    std::string Receive(std::size_t count) {
        std::string bytes;
        char buffer[4096];
        while (bytes.size() < count) {
            const std::size_t wanted = std::min(sizeof buffer, count - bytes.size());
            const auto n = ::recv(socket_, buffer, static_cast<int>(wanted), 0);
            if (n <= 0) {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    std::string ReceiveToEnd() { return Receive(std::string::npos); }

private:
    Socket socket_ = kNoSocket;
    int error_ = 0;
};

TEST(RawHttpServerTest, RecordsEachRequestAsSentAndAnswersWithTheExactBytes) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"no body", {"GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n"}},
        {"a body of Content-Length bytes holding a blank line",
         {"POST /b HTTP/1.1\r\nContent-Length: 9\r\n\r\nab\r\n\r\ncde"}},
        {"the body after the head, its length named in lower case",
         {"PUT /c HTTP/1.1\r\ncontent-length: 3\r\n\r\n", std::string("x\0z", 3)}},
        {"a head in pieces", {"GET / HT", "TP/1.1\r\n\r", "\n"}},
    };
    // The body echoes the request, so the responder is seen to get the recorded bytes.
    RawHttpServer server([](const std::string& request) {
        return RawHttpServer::Answer("200 OK", "X-Echo: yes\r\n", request);
    });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        std::string request;
        Client client(server.Port());
        ASSERT_EQ(client.Error(), 0);
        for (const auto& piece : cases[i].pieces) {
            client.Send(piece);
            request += piece;
        }
        EXPECT_EQ(client.ReceiveToEnd(), "HTTP/1.1 200 OK\r\nX-Echo: yes\r\nContent-Length: " +
                                             std::to_string(request.size()) +
                                             "\r\nConnection: close\r\n\r\n" + request);
        ASSERT_EQ(server.Requests().size(), i + 1);
        EXPECT_EQ(server.Requests()[i], request);
    }
}

TEST(RawHttpServerTest, SendsThePartsInOrderRunningBetweenBetweenThemThenTheTail) {
    // Each `between` waits until the client has read the part before it.
    Tokens partRead;
    std::atomic<int> betweens = 0;
    RawHttpServer server([&](const std::string&) {
        return RawReply{{"one,", "two,", "three,"},
                        [&] {
                            ++betweens;
                            partRead.Acquire();
                        },
                        false,
                        std::make_shared<const std::string>("tail")};
    });
    Client client(server.Port());
    client.Send("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.Receive(4), "one,");
    partRead.Release();
    EXPECT_EQ(client.Receive(4), "two,");
    partRead.Release();
    EXPECT_EQ(client.ReceiveToEnd(), "three,tail");
    EXPECT_EQ(betweens, 2);
}

TEST(RawHttpServerTest, NeverAnswerStaysSilentUntilTheServerIsDestroyed) {
    Tokens heard;
    auto server = std::make_unique<RawHttpServer>([&](const std::string&) {
        heard.Release();
        return RawReply{{"not to be sent"}, {}, true, nullptr};
    });
    Client first(server->Port());
    Client second(server->Port());
    first.Send("GET /1 HTTP/1.1\r\n\r\n");
    second.Send("GET /2 HTTP/1.1\r\n\r\n");
    heard.Acquire();
    heard.Acquire();
    EXPECT_EQ(server->Requests().size(), 2u);
    // Both clients still hold their connections open: destruction must end them itself.
    server.reset();
    EXPECT_EQ(first.ReceiveToEnd(), "");
    EXPECT_EQ(second.ReceiveToEnd(), "");
}

TEST(RawHttpServerTest, UnusedLoopbackPortRefusesConnections) {
    const Client client(UnusedLoopbackPort());
    EXPECT_EQ(client.Error(), kRefused);
}

} // namespace
} // namespace zefra::testing
