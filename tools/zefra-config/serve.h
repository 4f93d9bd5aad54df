// `zefra-config serve`: the configuration server and upload website on loopback.
#pragma once

#include <string>

#include "text/text.h"

namespace zefra::tools {

struct ServeOptions {
    std::string host = "127.0.0.1";
    int port = 18080; // 0: any free port
    Bytes payload;    // served at /config.asp
    std::string root; // static files, when given
    std::string log;  // request log ("-": standard error): "MILLISECONDS METHOD TARGET STATUS"
};

// Serves until the process is stopped. Prints "listening on http://HOST:PORT" once the
// port is bound. Returns 1 when the port cannot be bound.
int Serve(const ServeOptions& options);

} // namespace zefra::tools
