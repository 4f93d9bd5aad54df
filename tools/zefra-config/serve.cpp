#include "serve.h"

#include "common/request_log.h"

#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <iostream>
#include <memory>
#include <mutex>

namespace zefra::tools {

namespace {

constexpr char kUploadPage[] = R"HTML(<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>BT上传</title>
<style>body{font-family:sans-serif;margin:3em;max-width:40em}code{background:#eee;padding:2px 6px}</style>
</head><body>
<h1>BT上传</h1>
<p>选择种子文件并上传，得到BT加密字符，然后复制到 Zefra 的链接框里播放。</p>
<form method="post" action="/upload" enctype="multipart/form-data">
<input type="file" name="torrent" accept=".torrent" required> <button type="submit">上传</button>
</form>
</body></html>
)HTML";

// A short, stable code for an uploaded file: FNV-1a over its bytes, in hexadecimal.
std::string UploadCode(const std::string& content) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : content) {
        hash = (hash ^ c) * 1099511628211ull;
    }
    char code[32];
    std::snprintf(code, sizeof code, "bt%016llx", static_cast<unsigned long long>(hash));
    return code;
}

} // namespace

int Serve(const ServeOptions& options) {
    httplib::Server server;
    // The port is ours again at once after a restart, whoever closed its last
    // connections (the library's default asks only for a shared port).
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    const std::string payload(options.payload.begin(), options.payload.end());

    std::unique_ptr<std::ofstream> logFile;
    if (!options.log.empty() && options.log != "-") {
        logFile = std::make_unique<std::ofstream>(options.log, std::ios::app);
    }
    std::mutex logMutex;
    if (!options.log.empty()) {
        server.set_logger(RequestLogger(logFile ? *logFile : std::cerr, logMutex));
    }

    server.Get("/config.asp", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(payload, "application/octet-stream");
    });
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kUploadPage, "text/html; charset=utf-8");
    });
    server.Post("/upload", [](const httplib::Request& request, httplib::Response& response) {
        if (!request.has_file("torrent")) {
            response.status = 400;
            response.set_content("no file", "text/plain; charset=utf-8");
            return;
        }
        const std::string code = UploadCode(request.get_file_value("torrent").content);
        response.set_content("<!DOCTYPE html><meta charset=\"utf-8\"><p>BT加密字符：<code>" + code +
                                 "</code></p>",
                             "text/html; charset=utf-8");
    });
    if (!options.root.empty() && !server.set_mount_point("/", options.root)) {
        std::cerr << "zefra-config: no such folder: " << options.root << "\n";
        return 1;
    }

    int port = options.port;
    if (port == 0) {
        port = server.bind_to_any_port(options.host);
    } else if (!server.bind_to_port(options.host, port)) {
        port = -1;
    }
    if (port < 0) {
        std::cerr << "zefra-config: cannot listen on " << options.host << ":" << options.port
                  << "\n";
        return 1;
    }
    std::cout << "listening on http://" << options.host << ":" << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}

} // namespace zefra::tools
