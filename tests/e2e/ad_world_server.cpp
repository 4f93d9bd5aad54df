// The ad-laden world of a player page, on loopback: a parse service endpoint (the build's
// mode-1 host) whose player answer points at http://player.test/player.html, and an
// HTTP proxy on 127.0.0.1:18090 through which the web engine reaches that page and the
// ad networks' names it loads from (the program is started with http_proxy pointing
// here). Every request the proxy gets is logged as "MILLISECONDS HOST PATH", wall-clock
// milliseconds first, as the demo servers log, for the benchmark to time the page by.
//   zefra_ad_world_server LOG
#include "net/url.h"
#include "state/build_constants.h"

#include <chrono>
#include <fstream>
#include <httplib.h>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

constexpr char kPlayerPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>player</title>
<script src="http://player.test/own.js"></script>
<script src="http://pagead2.googlesyndication.com/pagead/js/adsbygoogle.js"></script>
<script src="http://cpro.baidustatic.com/cpro/ui/c.js"></script>
<style>
body { margin: 0; background: #202020; }
#player { position: fixed; inset: 0; background: #00a000; }
#ad-overlay { position: fixed; inset: 0; background: #ff00ff; z-index: 10; }
iframe { position: fixed; left: 0; top: 0; border: 0; }
</style></head>
<body><div id="player"></div><div id="ad-overlay"></div>
<img src="http://pixel.adsafeprotected.com/jload?x=1" width="1" height="1">
<iframe src="http://ad.doubleclick.net/ddm/adi/N123/x;sz=300x250" width="30" height="25"></iframe>
<script>
// The first click anywhere opens the ad network's window, the second the service's own.
let clicks = 0;
document.addEventListener('click', () => {
    window.open(clicks++ === 0 ? 'http://popads.net/pop.html' : 'http://player.test/own-window.html');
}, true);
window.addEventListener('load', () => { new Image().src = 'http://player.test/loaded'; });
</script></body></html>
)HTML";

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: zefra_ad_world_server LOG\n";
        return 2;
    }
    std::ofstream log(argv[1], std::ios::app);
    std::mutex logMutex;

    httplib::Server parse;
    parse.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><head><title>parse</title></head><body>"
                             "<iframe src=\"http://player.test/player.html\"></iframe>",
                             "text/html; charset=gbk");
    });
    httplib::Server proxy;
    // Requests through a proxy name their whole address: "GET http://host/path".
    proxy.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        const std::string host = request.get_header_value("Host");
        std::string path = request.target;
        if (const std::size_t scheme = path.find("://"); scheme != std::string::npos) {
            path = path.substr(std::min(path.find('/', scheme + 3), path.size()));
        }
        {
            std::lock_guard lock(logMutex);
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch());
            log << now.count() << " " << host << " " << path << std::endl;
        }
        // Every load reaches the proxy, so that the benchmark sees each run's requests.
        response.set_header("Cache-Control", "no-store");
        if (host == "player.test" && path.starts_with("/player.html")) {
            response.set_content(kPlayerPage, "text/html; charset=utf-8");
        } else if (path.ends_with(".js")) {
            response.set_content("window.loaded = (window.loaded || 0) + 1;",
                                 "text/javascript");
        } else {
            response.set_content("<!DOCTYPE html><title>page</title>", "text/html");
        }
    });
    const std::string parseHost = zefra::UrlHost(std::string("http://") + zefra::kParseHostA + "/");
    const int parsePort = zefra::UrlPort(std::string("http://") + zefra::kParseHostA + "/");
    for (httplib::Server* server : {&parse, &proxy}) {
        server->set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
    }
    if (!parse.bind_to_port(parseHost, parsePort) || !proxy.bind_to_port("127.0.0.1", 18090)) {
        std::cerr << "zefra_ad_world_server: cannot listen\n";
        return 1;
    }
    std::cout << "listening" << std::endl;
    std::thread parseThread([&] { parse.listen_after_bind(); });
    proxy.listen_after_bind();
    parseThread.join();
    return 0;
}
