// The request log of the demo servers, one line per request:
// "MILLISECONDS [TAG ]METHOD TARGET STATUS", wall-clock milliseconds first, so that
// tests and benchmarks can find requests and time them.
#pragma once

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace zefra::tools {

// A method or target as the log shows it: bytes outside printable ASCII, and the
// backslash, as "\xHH", so that what a client sent can neither break the line nor reach
// a terminal that shows the log as a control sequence.
inline std::string EscapedForLog(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F && byte != '\\') {
            escaped += c;
        } else {
            escaped += "\\x";
            escaped += kDigits[byte >> 4];
            escaped += kDigits[byte & 0xF];
        }
    }
    return escaped;
}

// Writes the line of a request answered now. `mutex` serialises writers on other threads;
// an empty `tag` is left out.
inline void LogRequest(std::ostream& out, std::mutex& mutex, std::string_view tag,
                       std::string_view method, std::string_view target, int status) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::lock_guard lock(mutex);
    out << now.count() << ' ';
    if (!tag.empty()) {
        out << tag << ' ';
    }
    out << EscapedForLog(method) << ' ' << EscapedForLog(target) << ' ' << status << '\n';
    out.flush();
}

} // namespace zefra::tools
