#include "support/raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace zefra::testing {

namespace {

bool SendAll(int socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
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

RawHttpServer::RawHttpServer(Responder responder) : responder_(std::move(responder)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0 || ::pipe(stopPipe_) != 0) {
        throw std::runtime_error("cannot listen on loopback");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

RawHttpServer::~RawHttpServer() {
    stopping_ = true;
    (void)!::write(stopPipe_[1], "x", 1);
    acceptThread_.join();
    {
        std::lock_guard lock(mutex_);
        for (const int socket : openSockets_) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    for (auto& connection : connections_) {
        connection.join();
    }
    ::close(listener_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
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
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        ::poll(fds, 2, -1);
        if (stopping_ || (fds[1].revents & POLLIN)) {
            return;
        }
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            continue;
        }
        std::lock_guard lock(mutex_);
        openSockets_.push_back(connection);
        connections_.emplace_back([this, connection] { Serve(connection); });
    }
}

void RawHttpServer::Serve(int connection) {
    std::string request;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos ||
           request.size() < headEnd + 4 + ContentLength(request.substr(0, headEnd + 2))) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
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
        while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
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
        ::shutdown(connection, SHUT_WR);
        while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
        }
    }
    {
        std::lock_guard lock(mutex_);
        std::erase(openSockets_, connection);
    }
    ::close(connection);
}

int UnusedLoopbackPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

} // namespace zefra::testing
