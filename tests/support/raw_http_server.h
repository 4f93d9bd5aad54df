// A loopback HTTP server for tests that records every request's exact bytes and
// answers with exact bytes, or not at all. One thread per connection; every answer
// closes its connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zefra::testing {

struct RawReply {
    // Sent in order; between two parts the server runs `between` (to hold the rest of
    // a body back until the test says so).
    std::vector<std::string> parts;
    std::function<void()> between;
    bool neverAnswer = false; // accept, read the request, then stay silent
    // Sent after the parts without a copy per request (large bodies for benchmarks).
    std::shared_ptr<const std::string> tail;
};

class RawHttpServer {
public:
    using Responder = std::function<RawReply(const std::string& request)>;

    // Listens on a loopback port of its own, or on `port` when it is not 0.
    explicit RawHttpServer(Responder responder, int port = 0);
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    std::vector<std::string> Requests() const;

    // A plain answer with a status, header lines (each ended by CR LF) and a body.
    static RawReply Answer(const std::string& status, const std::string& headerLines,
                           const std::string& body);

private:
    void AcceptLoop();
    void Serve(std::intptr_t connection);

    Responder responder_;
    // Sockets are held as std::intptr_t, which fits both a descriptor and a Winsock handle.
    std::intptr_t listener_ = -1;
    int port_ = 0;
    // A loopback connection whose sending end the destructor shuts: its receiving end then
    // stays readable, which wakes every wait of the server at once.
    std::intptr_t stopSender_ = -1;
    std::intptr_t stopReceiver_ = -1;
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<std::intptr_t> openSockets_;
    std::vector<std::string> requests_;
};

// A port on loopback where nothing listens.
int UnusedLoopbackPort();

} // namespace zefra::testing
