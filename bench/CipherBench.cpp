// DES throughput: EncryptDES one block at a time, DESEncryptStream and DESEncryptFile over whole
// inputs, and OpenSSL's DES-ECB on the same data in the same run.

#include "cipher/LbCipher.h"
#include "cipher/LbProc.h"
#include "platform/Stream.h"

#include <benchmark/benchmark.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>

namespace cadrelo {

namespace {

const TKey64 Key{'B', 'e', 'n', 'c', 'h', '1', '2', '3'};

std::string RandomBytes(std::size_t length) {
    std::mt19937_64 random(42);
    std::string bytes(length, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

void Count(benchmark::State& state, std::size_t bytesPerIteration) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytesPerIteration));
}

// EncryptDES over a buffer, block after block.
void BM_EncryptDES(benchmark::State& state) {
    std::string data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    TDESContext context;
    InitEncryptDES(Key, context, true);
    for (auto _ : state) {
        for (std::size_t i = 0; i < data.size(); i += 8) {
            TDESBlock block;
            std::memcpy(block.data(), data.data() + i, 8);
            EncryptDES(context, block);
            std::memcpy(data.data() + i, block.data(), 8);
        }
        benchmark::DoNotOptimize(data.data());
    }
    Count(state, data.size());
}
BENCHMARK(BM_EncryptDES)->Arg(64 << 10);

// OpenSSL's single-block DES over the same buffer.
void BM_OpenSSL_DES_ecb_encrypt(benchmark::State& state) {
    std::string data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    DES_cblock key;
    std::memcpy(key, Key.data(), 8);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&key, &schedule);
    for (auto _ : state) {
        for (std::size_t i = 0; i < data.size(); i += 8) {
            auto* block = reinterpret_cast<DES_cblock*>(data.data() + i);
            DES_ecb_encrypt(block, block, &schedule, DES_ENCRYPT);
        }
        benchmark::DoNotOptimize(data.data());
    }
    Count(state, data.size());
}
BENCHMARK(BM_OpenSSL_DES_ecb_encrypt)->Arg(64 << 10);

// OpenSSL's DES-ECB through EVP over a whole buffer. OpenSSL 3 keeps DES in its legacy provider.
void BM_OpenSSL_EVP_des_ecb(benchmark::State& state) {
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    const EVP_CIPHER* cipher = EVP_des_ecb();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!legacy || !standard || !ctx ||
        EVP_EncryptInit_ex(ctx, cipher, nullptr, Key.data(), nullptr) != 1) {
        state.SkipWithError("OpenSSL's legacy provider has no DES here");
        EVP_CIPHER_CTX_free(ctx);
        return;
    }
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::string data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    std::string out(data.size(), '\0');
    for (auto _ : state) {
        int written = 0;
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(data.data()),
                          static_cast<int>(data.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    Count(state, data.size());
}
BENCHMARK(BM_OpenSSL_EVP_des_ecb)->Arg(4 << 10)->Arg(1 << 20);

// DESEncryptStream between memory streams: a phone's file (4 KiB) and a large input (1 MiB).
void BM_DESEncryptStream(benchmark::State& state) {
    TMemoryStream in(RandomBytes(static_cast<std::size_t>(state.range(0))));
    TMemoryStream out;
    for (auto _ : state) {
        in.SetPosition(0);
        out.Clear();
        DESEncryptStream(in, out, Key, true);
        benchmark::DoNotOptimize(out.Bytes().data());
    }
    Count(state, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_DESEncryptStream)->Arg(4 << 10)->Arg(1 << 20);

// DESEncryptFile between two files in a temporary folder: the file streams ask the system for
// each block, so this shows their cost beside the cipher's.
void BM_DESEncryptFile(benchmark::State& state) {
    char folder[] = "/tmp/cadrelo-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string in = std::string(folder) + "/in.dat";
    const std::string out = std::string(folder) + "/out.dat";
    const std::string data = RandomBytes(static_cast<std::size_t>(state.range(0)));
    if (FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    for (auto _ : state)
        DESEncryptFile(in, out, Key, true);
    Count(state, data.size());
    std::remove(in.c_str());
    std::remove(out.c_str());
    ::rmdir(folder);
}
BENCHMARK(BM_DESEncryptFile)->Arg(4 << 10)->Arg(1 << 20);

} // namespace

} // namespace cadrelo
