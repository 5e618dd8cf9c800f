// The bulk DES-ECB path, the run-time choice and each kernel, on the same sizes as the cipher
// benchmarks beside it (EncryptDES one block at a time, OpenSSL's DES_ecb_encrypt and EVP des-ecb),
// so that one run gives all the figures.

#include "cipher/LbDesBulk.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace cadrelo {

namespace {

std::vector<std::uint8_t> RandomData(std::size_t length) {
    std::mt19937_64 random(42);
    std::vector<std::uint8_t> bytes(length);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

void Bulk(benchmark::State& state, bool chosen, TDESBulkKernel kernel) {
    if (!chosen && !DESBulkKernelAvailable(kernel)) {
        state.SkipWithError("the processor lacks this kernel");
        return;
    }
    std::vector<std::uint8_t> data = RandomData(static_cast<std::size_t>(state.range(0)));
    TDESContext context;
    InitEncryptDES({'B', 'e', 'n', 'c', 'h', '1', '2', '3'}, context, true);
    for (auto _ : state) {
        if (chosen)
            EncryptDESBlocks(context, data.data(), data.data(), data.size() / 8);
        else
            EncryptDESBlocksWith(kernel, context, data.data(), data.data(), data.size() / 8);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data.size()));
}

void BM_EncryptDESBlocks(benchmark::State& state) {
    Bulk(state, true, TDESBulkKernel::Portable);
}
BENCHMARK(BM_EncryptDESBlocks)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20);

void BM_EncryptDESBlocksWith(benchmark::State& state, TDESBulkKernel kernel) {
    Bulk(state, false, kernel);
}
BENCHMARK_CAPTURE(BM_EncryptDESBlocksWith, Portable, TDESBulkKernel::Portable)->Arg(64 << 10);
BENCHMARK_CAPTURE(BM_EncryptDESBlocksWith, Avx2, TDESBulkKernel::Avx2)->Arg(64 << 10);
BENCHMARK_CAPTURE(BM_EncryptDESBlocksWith, Avx512, TDESBulkKernel::Avx512)->Arg(64 << 10);

} // namespace

} // namespace cadrelo
