// `zefra-config serve`: the configuration server and upload website on loopback.
#pragma once

#include "text/text.h"

#include <chrono>
#include <string>

namespace zefra::tools {

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 18080; // 0: any free port
    Bytes payload;    // served at /config.asp
    std::string root; // static files, when given
    std::string log;  // request log ("-": standard error): "MILLISECONDS METHOD TARGET STATUS"
    // A connection whose request header has not fully arrived this long after the accept,
    // or after the previous answer, is closed without an answer.
    std::chrono::milliseconds headerTimeout{10'000};
};

// Serves until the process is stopped, on one thread however many connections are open.
// Prints "listening on http://HOST:PORT" once the port is bound. Returns 1 when the port
// cannot be bound or the root folder does not exist.
int Serve(const ServeOptions& options);

} // namespace zefra::tools
