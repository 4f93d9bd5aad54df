// Throughput of the percent codecs, the payload cipher and UTF-8 to GBK on 1 MiB
// inputs, and UTF-8 to GBK on a short text too, where the cost of each call shows. Raw
// nettle DES-ECB over the same bytes is the ceiling the cipher is measured against.
#include "backends/system_ports.h"
#include "config/cipher.h"
#include "config/config_text.h"
#include "text/percent.h"
#include "text/utf8_gbk.h"

#include <benchmark/benchmark.h>
#include <nettle/des.h>
#include <random>

namespace {

constexpr std::size_t kMiB = 1 << 20;

zefra::Text RandomText(std::size_t n, bool printable) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> byte(printable ? 0x20 : 1, printable ? 0x7E : 255);
    zefra::Text text(n, '\0');
    for (auto& c : text) {
        c = static_cast<char>(byte(random));
    }
    return text;
}

void BM_PercentEncode(benchmark::State& state) {
    const zefra::Text text = RandomText(kMiB, false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zefra::PercentEncode(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PercentEncode)->Unit(benchmark::kMillisecond);

void BM_PercentDecode(benchmark::State& state) {
    // An encoded text of 1 MiB: mostly escapes, as a pasted encoded link is.
    const zefra::Text text = zefra::PercentEncode(RandomText(kMiB / 3 + 1, false)).substr(0, kMiB);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zefra::PercentDecode(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PercentDecode)->Unit(benchmark::kMillisecond);

// Chinese with ASCII, an accented letter and a combining mark, as pages and services send.
const char kMixedUtf8[] = "解析失败：请稍后再试 (error 502) café e\xCC\x81 ";

void BM_Utf8ToGbk(benchmark::State& state) {
    zefra::Bytes text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) {
        text.insert(text.end(), kMixedUtf8, kMixedUtf8 + sizeof kMixedUtf8 - 1);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(zefra::Utf8ToGbk(text, zefra::SystemCodePage()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8ToGbk)->Arg(60)->Arg(kMiB);

void BM_ConfigDecrypt(benchmark::State& state) {
    const zefra::Bytes payload = zefra::ConfigEncrypt(
        zefra::Bytes(kMiB - 4, 'x'), zefra::kConfigPassPhrase, zefra::SystemDesBlock());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            zefra::ConfigDecrypt(payload, zefra::kConfigPassPhrase, zefra::SystemDesBlock()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_ConfigDecrypt)->Unit(benchmark::kMillisecond);

void BM_RawNettleDesEcbDecrypt(benchmark::State& state) {
    zefra::Bytes data(kMiB, 'x');
    const zefra::DesKey key = zefra::StandardDesKey(zefra::FoldConfigKey(zefra::kConfigPassPhrase));
    des_ctx context{};
    des_set_key(&context, key.data());
    for (auto _ : state) {
        des_decrypt(&context, data.size(), data.data(), data.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_RawNettleDesEcbDecrypt)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
