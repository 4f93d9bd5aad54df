// The request log of the demo servers, one line per request:
// "MILLISECONDS [TAG ]METHOD TARGET STATUS", wall-clock milliseconds first, so that
// tests and benchmarks can find requests and time them.
#pragma once

#include <chrono>
#include <mutex>
#include <ostream>
#include <string_view>

namespace zefra::tools {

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
    out << method << ' ' << target << ' ' << status << '\n';
    out.flush();
}

} // namespace zefra::tools
