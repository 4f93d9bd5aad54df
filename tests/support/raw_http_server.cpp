#include "support/raw_http_server.h"

#include "support/sockets.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace zefra::testing {

namespace {

using sockets::CloseSocket;
using sockets::kNoSocket;
using sockets::Socket;
using sockets::UseSockets;

// What else differs between Winsock and POSIX sockets.
#ifdef _WIN32
constexpr int kShutSend = SD_SEND;
constexpr int kShutBoth = SD_BOTH;

// No SO_REUSEADDR: on Windows it would let another socket take the port from the listener.
void PrepareListener(Socket) {}

int PollForever(pollfd* sockets, unsigned long count) {
    return ::WSAPoll(sockets, count, -1);
}

// No signals interrupt a Winsock wait.
bool Interrupted() {
    return false;
}

std::ptrdiff_t SendSome(Socket socket, const char* data, std::size_t size) {
    return ::send(socket, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
}

std::ptrdiff_t ReceiveSome(Socket socket, char* buffer, std::size_t size) {
    return ::recv(socket, buffer, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
}
#else
constexpr int kShutSend = SHUT_WR;
constexpr int kShutBoth = SHUT_RDWR;

void PrepareListener(Socket listener) {
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

int PollForever(pollfd* sockets, nfds_t count) {
    return ::poll(sockets, count, -1);
}

bool Interrupted() {
    return errno == EINTR;
}

std::ptrdiff_t SendSome(Socket socket, const char* data, std::size_t size) {
    return ::send(socket, data, size, MSG_NOSIGNAL);
}

std::ptrdiff_t ReceiveSome(Socket socket, char* buffer, std::size_t size) {
    return ::recv(socket, buffer, size, 0);
}
#endif

Socket ToSocket(std::intptr_t handle) {
    return static_cast<Socket>(handle);
}
std::intptr_t ToHandle(Socket socket) {
    return static_cast<std::intptr_t>(socket);
}

// Owns a socket until Release().
class SocketHolder {
public:
    explicit SocketHolder(Socket socket) : socket_(socket) {}
    ~SocketHolder() {
        if (socket_ != kNoSocket) {
            CloseSocket(socket_);
        }
    }
    SocketHolder(const SocketHolder&) = delete;
    SocketHolder& operator=(const SocketHolder&) = delete;

    Socket Get() const { return socket_; }
    std::intptr_t Release() { return ToHandle(std::exchange(socket_, kNoSocket)); }

private:
    Socket socket_;
};

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    return address;
}

// The loopback address a socket is bound to; port 0 when it has none.
sockaddr_in LocalAddress(Socket socket) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        address.sin_port = 0;
    }
    return address;
}

// True once `socket` has data, an end or an error to read; false once `stop` is readable or
// waiting fails. Every wait watches `stop` because on Winsock a shutdown from another thread
// does not end a blocked recv.
bool WaitReadable(Socket socket, Socket stop) {
    for (;;) {
        pollfd sockets[2] = {{socket, POLLIN, 0}, {stop, POLLIN, 0}};
        if (PollForever(sockets, 2) < 0) {
            if (Interrupted()) {
                continue;
            }
            return false;
        }
        if (sockets[1].revents != 0) {
            return false;
        }
        if (sockets[0].revents != 0) {
            return true;
        }
    }
}

// Like recv, but ends (with -1) when the server stops.
std::ptrdiff_t Receive(Socket socket, Socket stop, char* buffer, std::size_t size) {
    return WaitReadable(socket, stop) ? ReceiveSome(socket, buffer, size) : -1;
}

bool SendAll(Socket socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const std::ptrdiff_t n = SendSome(socket, bytes.data() + sent, bytes.size() - sent);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The body length of a request: the value of its first Content-Length line, 0 without.
std::size_t ContentLength(const std::string& head) {
    std::size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        static const std::string name = "content-length:";
        std::string start = head.substr(at, name.size());
        for (auto& c : start) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (start == name) {
            return std::stoul(head.substr(at + name.size()));
        }
    }
    return 0;
}

} // namespace

RawHttpServer::RawHttpServer(Responder responder, int port) : responder_(std::move(responder)) {
    UseSockets();
    SocketHolder listener(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address = Loopback(port);
    if (listener.Get() == kNoSocket) {
        throw std::runtime_error("cannot listen on loopback");
    }
    PrepareListener(listener.Get());
    if (::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), 64) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    address = LocalAddress(listener.Get());
    port_ = ntohs(address.sin_port);

    // The stop connection goes through the listener before anyone else is served; a stranger
    // that got in first is turned away.
    SocketHolder stopSender(::socket(AF_INET, SOCK_STREAM, 0));
    if (stopSender.Get() == kNoSocket ||
        ::connect(stopSender.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect to its own listener");
    }
    const auto senderPort = LocalAddress(stopSender.Get()).sin_port;
    std::intptr_t stopReceiver = -1;
    while (stopReceiver == -1) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        SocketHolder accepted(
            ::accept(listener.Get(), reinterpret_cast<sockaddr*>(&peer), &length));
        if (accepted.Get() == kNoSocket) {
            throw std::runtime_error("cannot accept its own connection");
        }
        if (peer.sin_port == senderPort) {
            stopReceiver = accepted.Release();
        }
    }

    listener_ = listener.Release();
    stopSender_ = stopSender.Release();
    stopReceiver_ = stopReceiver;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

RawHttpServer::~RawHttpServer() {
    ::shutdown(ToSocket(stopSender_), kShutSend);
    acceptThread_.join();
    {
        // On Linux this also ends a send to a peer that no longer reads.
        std::lock_guard lock(mutex_);
        for (const std::intptr_t socket : openSockets_) {
            ::shutdown(ToSocket(socket), kShutBoth);
        }
    }
    for (auto& connection : connections_) {
        connection.join();
    }
    CloseSocket(ToSocket(listener_));
    CloseSocket(ToSocket(stopSender_));
    CloseSocket(ToSocket(stopReceiver_));
}

std::string RawHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> RawHttpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

RawReply RawHttpServer::Answer(const std::string& status, const std::string& headerLines,
                               const std::string& body) {
    return RawReply{{"HTTP/1.1 " + status + "\r\n" + headerLines + "Content-Length: " +
                     std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body},
                    {},
                    false,
                    nullptr};
}

void RawHttpServer::AcceptLoop() {
    const Socket listener = ToSocket(listener_);
    while (WaitReadable(listener, ToSocket(stopReceiver_))) {
        const Socket connection = ::accept(listener, nullptr, nullptr);
        if (connection == kNoSocket) {
            continue;
        }
        std::lock_guard lock(mutex_);
        openSockets_.push_back(ToHandle(connection));
        connections_.emplace_back([this, connection] { Serve(ToHandle(connection)); });
    }
}

void RawHttpServer::Serve(std::intptr_t handle) {
    const Socket connection = ToSocket(handle);
    const Socket stop = ToSocket(stopReceiver_);
    std::string request;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos ||
           request.size() < headEnd + 4 + ContentLength(request.substr(0, headEnd + 2))) {
        const std::ptrdiff_t n = Receive(connection, stop, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        request.append(buffer, static_cast<std::size_t>(n));
        if (headEnd == std::string::npos) {
            headEnd = request.find("\r\n\r\n");
        }
    }
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    const RawReply reply = responder_(request);
    if (reply.neverAnswer) {
        // Silent until the peer gives up or the server stops.
        while (Receive(connection, stop, buffer, sizeof buffer) > 0) {
        }
    } else {
        for (std::size_t i = 0; i < reply.parts.size(); ++i) {
            if (i > 0 && reply.between) {
                reply.between();
            }
            if (!SendAll(connection, reply.parts[i])) {
                break;
            }
        }
        if (reply.tail) {
            SendAll(connection, *reply.tail);
        }
        ::shutdown(connection, kShutSend);
        while (Receive(connection, stop, buffer, sizeof buffer) > 0) {
        }
    }
    {
        std::lock_guard lock(mutex_);
        std::erase(openSockets_, handle);
    }
    CloseSocket(connection);
}

int UnusedLoopbackPort() {
    UseSockets();
    const SocketHolder socket(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address = Loopback(0);
    if (socket.Get() == kNoSocket ||
        ::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot bind on loopback");
    }
    return ntohs(LocalAddress(socket.Get()).sin_port);
}

} // namespace zefra::testing
