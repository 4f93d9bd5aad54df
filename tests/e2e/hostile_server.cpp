// The outside world at its worst, on the build's loopback hosts, for the hostile-world
// end-to-end suite (hostile_test.sh):
//
//   zefra_hostile_server config CASE    the configuration server answers every request
//                                       as CASE says (see ConfigReply)
//   zefra_hostile_server parse          the parse service's three endpoints answer by
//                                       the link's first word (see ParseReply)
//
// Prints "listening" once every port is open; runs until killed.
#include "backends/system_ports.h"
#include "config/cipher.h"
#include "config/config_text.h"
#include "net/url.h"
#include "state/build_constants.h"
#include "support/raw_http_server.h"

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using zefra::testing::RawHttpServer;
using zefra::testing::RawReply;

std::string Payload(const std::string& config) {
    const zefra::Bytes payload = zefra::ConfigEncrypt(
        zefra::BytesFromText(config), zefra::kConfigPassPhrase, zefra::SystemDesBlock());
    return std::string(payload.begin(), payload.end());
}

RawReply Ok(const std::string& body) {
    return RawHttpServer::Answer("200 OK", "", body);
}

RawReply ConfigReply(const std::string& kind) {
    if (kind == "empty") {
        return Ok("");
    }
    if (kind == "random" || kind == "unaligned") {
        std::mt19937 random(7);
        std::string bytes(kind == "random" ? 4096 : 4099, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random());
        }
        return Ok(bytes);
    }
    if (kind == "no-markers") {
        return Ok(Payload("nothing to see here"));
    }
    if (kind == "huge") {
        static const auto body = std::make_shared<const std::string>(
            "HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\nConnection: close\r\n\r\n" +
            std::string(200u << 20, 'x'));
        return RawReply{{}, {}, false, body};
    }
    if (kind == "silent") {
        return RawReply{{}, {}, true, nullptr};
    }
    if (kind == "header-bomb") {
        std::string lines;
        for (int i = 0; lines.size() < (1u << 20); ++i) {
            lines += "X-Bomb-" + std::to_string(i) + ": " + std::string(1000, 'b') + "\r\n";
        }
        return RawHttpServer::Answer("200 OK", lines, Payload("server={http://x/}"));
    }
    if (kind == "redirect-loop") {
        return RawHttpServer::Answer("302 Found", "Location: /config.asp\r\n", "");
    }
    if (kind == "redirect-file") {
        return RawHttpServer::Answer("302 Found", "Location: file:///etc/passwd\r\n", "");
    }
    if (kind == "redirect-https") {
        return RawHttpServer::Answer("302 Found", "Location: https://127.0.0.1/config.asp\r\n", "");
    }
    return RawHttpServer::Answer("404 Not Found", "", "no such case");
}

// The link's first word, from "GET /?u=WORD..." (the link is percent-encoded).
std::string LinkWord(const std::string& request) {
    const auto at = request.find("?u=");
    if (at == std::string::npos) {
        return {};
    }
    std::string word;
    for (std::size_t i = at + 3;
         i < request.size() && std::isalnum(static_cast<unsigned char>(request[i])); ++i) {
        word += request[i];
    }
    return word;
}

std::string PlayerAnswer(const std::string& address) {
    return "<html><body><div class=\"player\"><iframe src=\"" + address +
           "\"></iframe></div></body></html>";
}

std::string ErrorAnswer(const std::string& text) {
    return std::string(120, ' ') + "<div class=\"errinfo\"><span style>" + text + "</span></div>";
}

RawReply ParseReply(const std::string& request) {
    const std::string word = LinkWord(request);
    const std::string site = std::string("http://") + zefra::kConfigServerHost;
    if (word.rfind("good", 0) == 0) {
        // Each good link its own address, so that no cache answers in the server's place.
        return Ok(PlayerAnswer(site + "/home.html?played=" + word));
    }
    if (word == "javascript") {
        return Ok(PlayerAnswer("javascript:fetch('/injected')"));
    }
    if (word == "jstrimmed") {
        return Ok(PlayerAnswer(" \tJava\nScript:fetch('/injected')"));
    }
    if (word == "data") {
        return Ok(PlayerAnswer("data:text/html,<script>fetch('" + site + "/injected')</script>"));
    }
    if (word == "breaker") {
        return Ok(PlayerAnswer(site + "/home.html?q='+fetch('/injected')+'\"<b>"));
    }
    if (word == "huge") {
        return Ok(ErrorAnswer(std::string(10u << 20, 'e')));
    }
    if (word == "badutf8") {
        return Ok(ErrorAnswer("%FF%FE%E4%B8%ZZ%E8%A7%A3%"));
    }
    if (word == "drip") {
        // The answer a byte at a time over about three seconds.
        const std::string body = PlayerAnswer(site + "/home.html?dripped");
        std::vector<std::string> parts{
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n"};
        for (const char c : body) {
            parts.emplace_back(1, c);
        }
        const auto pause = std::chrono::milliseconds(3000 / static_cast<int>(body.size()));
        return RawReply{parts, [pause] { std::this_thread::sleep_for(pause); }, false, nullptr};
    }
    return Ok(ErrorAnswer("unknown link"));
}

} // namespace

int main(int argc, char** argv) {
    // Every thread the servers start inherits the mask, so the signal is waited for
    // here and the servers shut down in order.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const std::string mode = argc > 1 ? argv[1] : "";
    std::vector<std::unique_ptr<RawHttpServer>> servers;
    if (mode == "config" && argc > 2) {
        const std::string kind = argv[2];
        servers.push_back(std::make_unique<RawHttpServer>(
            [kind](const std::string&) { return ConfigReply(kind); },
            zefra::UrlPort(std::string("http://") + zefra::kConfigServerHost + "/")));
    } else if (mode == "parse") {
        for (const char* host : {zefra::kParseHostA, zefra::kParseHostB, zefra::kParseHostC}) {
            servers.push_back(std::make_unique<RawHttpServer>(
                &ParseReply, zefra::UrlPort(std::string("http://") + host + "/")));
        }
    } else {
        std::fprintf(stderr, "usage: %s config CASE | parse\n", argv[0]);
        return 2;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    return 0;
}
