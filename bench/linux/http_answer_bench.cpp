// HttpFetch against a plain libcurl easy handle that keeps the body in a string, the
// same work in the same process, on the same loopback server: 2 KiB, 64 KiB and
// 64 MiB answers, the two alternated sample by sample. Prints the median time of each
// with its spread, and the ratio of throughputs (libcurl's time / HttpFetch's: 1 is
// libcurl's own cost, below 1 slower).
//
//   build/bin/zefra_bench_http_answers [samples]
#include "backends/system_ports.h"
#include "curl_yardstick.h"
#include "net/http.h"
#include "support/raw_http_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Spread {
    double median, low, high;
};

Spread Of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// Milliseconds for `count` fetches.
double Time(int count, const std::function<std::size_t()>& fetch, std::size_t expected) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (fetch() != expected) {
            std::fprintf(stderr, "short body\n");
            std::exit(1);
        }
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::atoi(argv[1]) : 9;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    struct Case {
        const char* name;
        std::size_t size;
        int perSample; // fetches per timed sample
    };
    const Case cases[] = {
        {"2 KiB", 2048, 200}, {"64 KiB", 64 * 1024, 200}, {"64 MiB", 64u << 20, 1}};
    std::printf("%-8s %24s %24s %8s\n", "answer", "HttpFetch (ms/fetch)", "libcurl (ms/fetch)",
                "ratio");
    for (const Case& c : cases) {
        auto answer = std::make_shared<std::string>(
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(c.size) +
            "\r\nConnection: close\r\n\r\n");
        answer->append(c.size, 'z');
        const std::shared_ptr<const std::string> tail = answer;
        zefra::testing::RawHttpServer server([tail](const std::string&) {
            return zefra::testing::RawReply{{}, {}, false, tail};
        });
        const std::string url = server.Url("/answer");
        const auto zefraFetch = [&] {
            return zefra::HttpFetch(
                       zefra::HttpPorts{zefra::SystemInternetApi(), zefra::SystemEventPump()}, url)
                .size();
        };
        const auto curlFetch = [&] { return zefra::bench::CurlBody(url).size(); };
        Time(c.perSample, zefraFetch, c.size); // warm both
        Time(c.perSample, curlFetch, c.size);
        std::vector<double> zefraMs, curlMs, ratios;
        for (int s = 0; s < samples; ++s) {
            const double z = Time(c.perSample, zefraFetch, c.size) / c.perSample;
            const double l = Time(c.perSample, curlFetch, c.size) / c.perSample;
            zefraMs.push_back(z);
            curlMs.push_back(l);
            ratios.push_back(l / z);
        }
        const Spread z = Of(zefraMs), l = Of(curlMs), r = Of(ratios);
        std::printf("%-8s %8.3f (%.3f-%.3f) %8.3f (%.3f-%.3f) %5.2f (%.2f-%.2f)\n", c.name,
                    z.median, z.low, z.high, l.median, l.low, l.high, r.median, r.low, r.high);
    }
    curl_global_cleanup();
    return 0;
}
