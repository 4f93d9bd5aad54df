// A scripted InternetApi that records every call, in order, in a shared log, and an
// event pump that records into the same log, so tests can read the whole sequence.
#pragma once

#include "net/event_pump.h"
#include "net/internet_api.h"

#include <functional>
#include <string>
#include <vector>

namespace zefra::fakes {

using CallLog = std::vector<std::string>;

class RecordingEventPump final : public EventPump {
public:
    explicit RecordingEventPump(CallLog& log) : log_(log) {}
    void RunPending() override {
        log_.push_back("events");
        if (onRun) {
            onRun();
        }
    }
    std::function<void()> onRun;

private:
    CallLog& log_;
};

class RecordingInternetApi final : public InternetApi {
public:
    static constexpr InternetHandle kInternet = 11;
    static constexpr InternetHandle kConnection = 22;
    static constexpr InternetHandle kRequest = 33;

    explicit RecordingInternetApi(CallLog& log) : log_(log) {}

    // The script.
    bool failOpen = false;
    bool failConnect = false;
    bool failRequest = false;
    // One per read, then 0; a chunk larger than a read's capacity is read in parts.
    std::vector<std::string> bodyChunks;
    std::string rawHeaders; // empty: no header block (a failed send)
    std::uint64_t announcedSize = 0;

    // What was sent.
    std::string sentHeaders;
    std::string sentBody;
    std::string verb;
    struct Cookie {
        std::string url, name, data;
        bool operator==(const Cookie&) const = default;
    };
    std::vector<Cookie> cookies;

    InternetHandle Open(const Text& userAgent, InternetAccess access,
                        const Text& proxyList) override {
        log_.push_back(access == InternetAccess::Direct ? "open direct"
                                                        : "open proxy " + proxyList);
        agent = userAgent;
        return failOpen ? kNoInternetHandle : kInternet;
    }
    InternetHandle Connect(InternetHandle internet, const Text& host, int port) override {
        log_.push_back("connect " + host + " " + std::to_string(port) + Under(internet, kInternet));
        return failConnect ? kNoInternetHandle : kConnection;
    }
    InternetHandle OpenRequest(InternetHandle connection, const Text& requestVerb,
                               const Text& objectPath, const Text& version) override {
        log_.push_back("request [" + requestVerb + "] " + objectPath + " " + version +
                       Under(connection, kConnection));
        verb = requestVerb;
        return failRequest ? kNoInternetHandle : kRequest;
    }
    bool Send(InternetHandle, const Text& headers, const Text& body) override {
        log_.push_back("send");
        sentHeaders = headers;
        sentBody = body;
        return true;
    }
    std::size_t Read(InternetHandle, unsigned char* buffer, std::size_t capacity) override {
        log_.push_back("read");
        if (nextChunk_ >= bodyChunks.size()) {
            return 0;
        }
        const std::string& chunk = bodyChunks[nextChunk_];
        const std::size_t n = std::min(chunk.size() - chunkOffset_, capacity);
        std::copy_n(chunk.begin() + static_cast<std::ptrdiff_t>(chunkOffset_), n, buffer);
        chunkOffset_ += n;
        if (chunkOffset_ == chunk.size()) {
            ++nextChunk_;
            chunkOffset_ = 0;
        }
        return n;
    }
    std::uint64_t BodySizeHint(InternetHandle) override { return announcedSize; }
    bool QueryRawHeaders(InternetHandle, char* buffer, std::size_t capacity) override {
        log_.push_back("query headers");
        if (rawHeaders.empty() || rawHeaders.size() + 1 > capacity) {
            return false;
        }
        std::copy(rawHeaders.begin(), rawHeaders.end(), buffer);
        buffer[rawHeaders.size()] = '\0';
        return true;
    }
    bool SetCookie(const Text& url, const Text& name, const Text& data) override {
        log_.push_back("cookie");
        cookies.push_back({url, name, data});
        return true;
    }
    void Close(InternetHandle handle) override {
        log_.push_back(handle == kInternet     ? "close internet"
                       : handle == kConnection ? "close connection"
                       : handle == kRequest    ? "close request"
                                               : "close unknown");
    }

    std::string agent;

    // A new answer for the next request.
    void Answer(std::vector<std::string> chunks) {
        bodyChunks = std::move(chunks);
        nextChunk_ = 0;
        chunkOffset_ = 0;
    }

private:
    static std::string Under(InternetHandle parent, InternetHandle expected) {
        return parent == expected ? "" : " (bad parent)";
    }

    CallLog& log_;
    std::size_t nextChunk_ = 0;
    std::size_t chunkOffset_ = 0;
};

} // namespace zefra::fakes
