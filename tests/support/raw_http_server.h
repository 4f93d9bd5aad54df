// A loopback HTTP server for tests that records every request's exact bytes and
// answers with exact bytes, or not at all. One thread per connection; every answer
// closes its connection.
#pragma once

#include <atomic>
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

    explicit RawHttpServer(Responder responder);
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
    void Serve(int connection);

    Responder responder_;
    int listener_ = -1;
    int port_ = 0;
    int stopPipe_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::vector<int> openSockets_;
    std::vector<std::string> requests_;
};

// A port on loopback where nothing listens.
int UnusedLoopbackPort();

} // namespace zefra::testing
