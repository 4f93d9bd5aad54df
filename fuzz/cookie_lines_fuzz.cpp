#include "fakes/recording_internet_api.h"
#include "net/http.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Cookie = zefra::fakes::RecordingInternetApi::Cookie;

std::size_t Width(std::string_view text, std::size_t at) {
    return zefra::IsLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1;
}

// "Set-Cookie: " in any ASCII letter case, beginning on a GBK character boundary.
bool HoldsSetCookie(std::string_view text) {
    constexpr std::string_view kLower = "set-cookie: ";
    for (std::size_t at = 0; at + kLower.size() <= text.size(); at += Width(text, at)) {
        bool match = true;
        for (std::size_t k = 0; k < kLower.size() && match; ++k) {
            char c = text[at + k];
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            match = c == kLower[k];
        }
        if (match) {
            return true;
        }
    }
    return false;
}

// Lines end at LF; a CR just before the LF is not part of the line.
std::vector<std::string_view> Lines(std::string_view block) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < block.size()) {
        const std::size_t newline = block.find('\n', start);
        std::size_t end = newline == std::string_view::npos ? block.size() : newline;
        const std::size_t next = end + 1;
        if (newline != std::string_view::npos && end > start && block[end - 1] == '\r') {
            --end;
        }
        lines.push_back(block.substr(start, end - start));
        start = next;
    }
    return lines;
}

// A cookie line gives everything after its first 12 bytes, split at the first "="
// that begins a character; without one, the whole rest is the data of a nameless cookie.
Cookie CookieOfLine(std::string_view line) {
    const std::string_view rest = line.substr(std::min<std::size_t>(12, line.size()));
    for (std::size_t at = 0; at < rest.size(); at += Width(rest, at)) {
        if (rest[at] == '=') {
            return {"http://h", std::string(rest.substr(0, at)), std::string(rest.substr(at + 1))};
        }
    }
    return {"http://h", "", std::string(rest)};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zefra::fakes::CallLog log;
    zefra::fakes::RecordingInternetApi net(log);
    zefra::fakes::RecordingEventPump events(log);
    net.rawHeaders.assign(reinterpret_cast<const char*>(data), size);
    net.Answer({"body"});

    const zefra::Bytes body = zefra::HttpFetch(zefra::HttpPorts{net, events}, "http://h/p");
    if (body != zefra::Bytes{'b', 'o', 'd', 'y'}) {
        __builtin_trap();
    }

    // The block as the caller sees it: up to its first zero byte, and nothing at all
    // when it is missing or does not fit with its terminating zero.
    const bool fits = size > 0 && size < zefra::kResponseHeaderCapacity;
    const std::string_view raw(net.rawHeaders);
    const std::string_view block = fits ? raw.substr(0, raw.find('\0')) : std::string_view();
    std::vector<Cookie> expected;
    std::size_t lineCount = 0;
    if (HoldsSetCookie(block)) {
        for (const std::string_view line : Lines(block)) {
            ++lineCount;
            if (HoldsSetCookie(line)) {
                expected.push_back(CookieOfLine(line));
            }
        }
    }
    if (net.cookies != expected) {
        __builtin_trap();
    }
    // Once the header block is read, events run after each line of a hand-over and at
    // no other time.
    const auto query = std::find(log.begin(), log.end(), "query headers");
    if (query == log.end() ||
        static_cast<std::size_t>(std::count(query, log.end(), "events")) != lineCount) {
        __builtin_trap();
    }
    return 0;
}
