// The request log (request_log.h) for servers built on cpp-httplib.
#pragma once

#include "common/request_log.h"

#include <httplib.h>
#include <mutex>
#include <ostream>
#include <string>

namespace zefra::tools {

// A logger for `out`, shared by servers on other threads through `mutex`; both must
// outlive the servers.
inline httplib::Logger RequestLogger(std::ostream& out, std::mutex& mutex, std::string tag = {}) {
    return [&out, &mutex, tag = std::move(tag)](const httplib::Request& request,
                                                const httplib::Response& response) {
        LogRequest(out, mutex, tag, request.method, request.target, response.status);
    };
}

} // namespace zefra::tools
