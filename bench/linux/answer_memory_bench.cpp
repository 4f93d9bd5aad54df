// Peak memory of a large answer, as a multiple of its body: HttpFetchText and the play
// answer's cuts (what a parse answer goes through) against a plain libcurl easy
// handle that keeps the body in a string, on the same loopback server, alternated in
// one run. Peaks are the process's resident high-water mark above what it held before
// the call (Linux: /proc/self/status, reset through /proc/self/clear_refs).
//
//   build/bin/zefra_bench_answer_memory [MiB] [runs]
#include "backends/system_ports.h"
#include "curl_yardstick.h"
#include "net/http.h"
#include "playback/play_link.h"
#include "support/raw_http_server.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return -1;
}

// The peak resident memory that `work` added, in bytes.
long PeakAbove(const std::function<void()>& work) {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");
    work();
    return (StatusKb("VmHWM:") - before) * 1024;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 200;
    const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
    const std::size_t size = mib << 20;
    // The body names a player page at its end, so the cuts walk all of it.
    auto body = std::make_shared<std::string>(size - 60, 'x');
    body->append("<iframe src=\"http://p/play\"></iframe>");
    body->resize(size, ' ');
    auto withLength =
        std::make_shared<std::string>("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) +
                                      "\r\nConnection: close\r\n\r\n" + *body);
    auto withoutLength =
        std::make_shared<std::string>("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + *body);
    body.reset();
    zefra::testing::RawHttpServer server([&](const std::string& request) {
        const bool announced = request.find(" /announced ") != std::string::npos;
        return zefra::testing::RawReply{{},
                                        {},
                                        false,
                                        announced
                                            ? std::shared_ptr<const std::string>(withLength)
                                            : std::shared_ptr<const std::string>(withoutLength)};
    });
    const zefra::HttpPorts ports{zefra::SystemInternetApi(), zefra::SystemEventPump()};

    std::printf("body %zu MiB, %d runs each, peak above the start as a multiple of the body\n", mib,
                runs);
    for (const char* path : {"/announced", "/unannounced"}) {
        const std::string url = server.Url(path);
        std::vector<double> zefra, curl;
        for (int run = 0; run < runs; ++run) {
            zefra.push_back(static_cast<double>(PeakAbove([&] {
                                const zefra::PlayAnswer cut =
                                    zefra::CutPlayAnswer(zefra::HttpFetchText(ports, url));
                                if (cut.text != "http://p/play") {
                                    std::fprintf(stderr, "wrong cut\n");
                                }
                            })) /
                            static_cast<double>(size));
            curl.push_back(static_cast<double>(PeakAbove([&] {
                               if (zefra::bench::CurlBody(url).size() != size) {
                                   std::fprintf(stderr, "short body\n");
                               }
                           })) /
                           static_cast<double>(size));
        }
        auto [zmin, zmax] = std::minmax_element(zefra.begin(), zefra.end());
        auto [cmin, cmax] = std::minmax_element(curl.begin(), curl.end());
        std::printf("%-13s HttpFetchText + cuts %.2f (%.2f-%.2f)   libcurl into a string %.2f "
                    "(%.2f-%.2f)\n",
                    path + 1, Median(zefra), *zmin, *zmax, Median(curl), *cmin, *cmax);
    }
    return 0;
}
