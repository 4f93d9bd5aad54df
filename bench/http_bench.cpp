// HttpFetch throughput on a 64 MiB body from a loopback server, against the curl
// command line fetching the same URL in the same run.
#include "backends/system_ports.h"
#include "net/http.h"
#include "support/raw_http_server.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

constexpr std::size_t kBodySize = 64u << 20;

zefra::testing::RawHttpServer& Server() {
    static const auto body = [] {
        auto text = std::make_shared<std::string>(
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodySize) +
            "\r\nConnection: close\r\n\r\n");
        text->append(kBodySize, 'z');
        return std::shared_ptr<const std::string>(std::move(text));
    }();
    static zefra::testing::RawHttpServer server([](const std::string&) {
        return zefra::testing::RawReply{{}, {}, false, body};
    });
    return server;
}

void BM_HttpFetch64MiB(benchmark::State& state) {
    const std::string url = Server().Url("/big");
    for (auto _ : state) {
        const zefra::Bytes body = zefra::HttpFetch(
            zefra::HttpPorts{zefra::SystemInternetApi(), zefra::SystemEventPump()}, url);
        if (body.size() != kBodySize) {
            state.SkipWithError("short body");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_HttpFetch64MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5);

void BM_CurlCommandLine64MiB(benchmark::State& state) {
    const std::string command = "curl -s -o /dev/null " + Server().Url("/big");
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl failed (is the curl package installed?)");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_CurlCommandLine64MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
