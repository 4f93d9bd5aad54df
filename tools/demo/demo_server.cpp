// zefra-demo: the outside world of Zefra on loopback. The parse service answers on
// three endpoints (the hosts of modes 1, 2 and 3, and 4): an http(s) link gets a
// player answer whose IFRAME points at the service's own player page; anything else
// gets an error answer, percent-encoded UTF-8 on the endpoint of modes 2 and 3 and
// GBK on the others. The player pages, sample media and hls.js are served from the
// demo site.
#include "backends/system_ports.h"
#include "common/httplib_request_log.h"
#include "net/url.h"
#include "state/build_constants.h"
#include "text/percent.h"
#include "text/utf8_gbk.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <httplib.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using zefra::Text;

constexpr char kErrorText[] =
    "解析失败：这不是视频链接，请输入以 http:// 或 https:// 开头的视频地址";
constexpr char kAnswerHead[] = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                               "charset=gbk\"><title>parse</title></head><body>";

struct Endpoint {
    std::string host; // as the build names it, port included
    bool utf8Errors;
};

Text PlayerAnswer(const std::string& endpointHost, const std::string& link) {
    return std::string(kAnswerHead) + "<iframe src=\"http://" + endpointHost +
           "/player.html?src=" + zefra::PercentEncode(link) + "\"></iframe>";
}

Text ErrorAnswer(bool utf8) {
    const Text text =
        utf8 ? zefra::PercentEncode(kErrorText)
             : zefra::Utf8ToGbk(zefra::BytesFromText(kErrorText), zefra::SystemCodePage());
    return std::string(kAnswerHead) + "<div class=\"errinfo\"><span style>" + text +
           "</span></div></body></html>";
}

bool IsVideoLink(const std::string& link) {
    return link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"zefra-demo: the demo parse service with its player pages, on loopback"};
    std::string site = "tools/demo/site";
    std::string logPath;
    app.add_option("--site", site, "Folder of the player page, media and hls.js")
        ->capture_default_str();
    app.add_option("--log", logPath, "Request log: MILLISECONDS PORT METHOD TARGET STATUS");
    CLI11_PARSE(app, argc, argv);

    const std::vector<Endpoint> endpoints{
        {zefra::kParseHostA, false}, {zefra::kParseHostB, true}, {zefra::kParseHostC, false}};
    std::unique_ptr<std::ofstream> log;
    if (!logPath.empty()) {
        log = std::make_unique<std::ofstream>(logPath, std::ios::app);
    }
    std::mutex logMutex;

    std::vector<std::unique_ptr<httplib::Server>> servers;
    std::vector<std::thread> threads;
    for (const Endpoint& endpoint : endpoints) {
        auto server = std::make_unique<httplib::Server>();
        // The ports are ours again at once after a restart, whoever closed their last
        // connections (the library's default asks only for a shared port, which a
        // server without it, as the tests' own are, cannot take over afterwards).
        server->set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        const std::string host = zefra::UrlHost("http://" + endpoint.host + "/");
        const int port = zefra::UrlPort("http://" + endpoint.host + "/");
        server->Get("/", [endpoint](const httplib::Request& request, httplib::Response& response) {
            if (!request.has_param("u")) {
                response.set_content(
                    "<!DOCTYPE html><meta charset=\"utf-8\"><p>Zefra demo parse service: /?u=LINK",
                    "text/html; charset=utf-8");
                return;
            }
            const std::string link = request.get_param_value("u");
            response.set_content(IsVideoLink(link) ? PlayerAnswer(endpoint.host, link)
                                                   : ErrorAnswer(endpoint.utf8Errors),
                                 "text/html; charset=gbk");
        });
        server->Get("/event", [](const httplib::Request&, httplib::Response& response) {
            response.status = 204;
        });
        server->set_mount_point("/", site);
        // Player pages of one endpoint load playlists and segments from another.
        server->set_default_headers({{"Access-Control-Allow-Origin", "*"}});
        if (log) {
            server->set_logger(zefra::tools::RequestLogger(*log, logMutex, std::to_string(port)));
        }
        if (!server->bind_to_port(host, port)) {
            std::cerr << "zefra-demo: cannot listen on " << endpoint.host << "\n";
            return 1;
        }
        std::cout << "listening on http://" << endpoint.host << std::endl;
        servers.push_back(std::move(server));
    }
    for (auto& server : servers) {
        threads.emplace_back([&server] { server->listen_after_bind(); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    return 0;
}
