// The request log of the demo servers, one line per request:
// "MILLISECONDS [TAG ]METHOD TARGET STATUS", wall-clock milliseconds first, so that
// tests and benchmarks can find requests and time them.
#pragma once

#include <chrono>
#include <httplib.h>
#include <mutex>
#include <ostream>
#include <string>

namespace zefra::tools {

// A logger for `out`, shared by servers on other threads through `mutex`; both must
// outlive the servers.
inline httplib::Logger RequestLogger(std::ostream& out, std::mutex& mutex, std::string tag = {}) {
    if (!tag.empty()) {
        tag += ' ';
    }
    return [&out, &mutex, tag](const httplib::Request& request, const httplib::Response& response) {
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        std::lock_guard lock(mutex);
        out << now.count() << ' ' << tag << request.method << ' ' << request.target << ' '
            << response.status << '\n';
        out.flush();
    };
}

} // namespace zefra::tools
