#include "cipher/LbDesBulk.h"

#include "tests/cipher/OpenSslDes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace cadrelo {

namespace {

using TBytes = std::vector<std::uint8_t>;

// One way of running the bulk path: a forced kernel, or the run-time choice.
struct TBulkPath {
    const char* Name;
    bool Chosen;
    TDESBulkKernel Kernel;
    std::size_t Width;
};

// GoogleTest shows a case by its name, the same on every build, not by its bytes.
std::ostream& operator<<(std::ostream& os, const TBulkPath& path) {
    return os << path.Name;
}

const TBulkPath Paths[] = {
    {"Portable", false, TDESBulkKernel::Portable, 64},
    {"Avx2", false, TDESBulkKernel::Avx2, 256},
    {"Avx512", false, TDESBulkKernel::Avx512, 512},
    {"Chosen", true, TDESBulkKernel::Portable, 512},
};

TBytes RandomBytes(std::mt19937_64& random, std::size_t count) {
    TBytes bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

TBytes ByEncryptDES(const TDESContext& context, TBytes data) {
    TDESBlock block;
    for (std::size_t i = 0; i < data.size(); i += 8) {
        std::memcpy(block.data(), data.data() + i, 8);
        EncryptDES(context, block);
        std::memcpy(data.data() + i, block.data(), 8);
    }
    return data;
}

TBytes ByOpenSsl(const TKey64& key, TBytes data, bool encrypt) {
    DES_cblock keyBlock;
    std::memcpy(keyBlock, key.data(), 8);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&keyBlock, &schedule);
    for (std::size_t i = 0; i < data.size(); i += 8) {
        auto* block = reinterpret_cast<DES_cblock*>(data.data() + i);
        DES_ecb_encrypt(block, block, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    }
    return data;
}

class DESBulk : public testing::TestWithParam<TBulkPath> {
protected:
    void SetUp() override {
        if (!GetParam().Chosen && !DESBulkKernelAvailable(GetParam().Kernel))
            GTEST_SKIP() << "the processor lacks this kernel";
    }

    void Run(const TDESContext& context, const std::uint8_t* in, std::uint8_t* out,
             std::size_t blockCount) {
        if (GetParam().Chosen)
            EncryptDESBlocks(context, in, out, blockCount);
        else
            EncryptDESBlocksWith(GetParam().Kernel, context, in, out, blockCount);
    }

    // Bulk output for a fresh random key and random data, checked against EncryptDES and OpenSSL,
    // apart and in place.
    void Check(std::mt19937_64& random, std::size_t blockCount, bool encrypt) {
        SCOPED_TRACE(std::to_string(blockCount) + " blocks, " + (encrypt ? "encrypt" : "decrypt"));
        TKey64 key;
        for (auto& byte : key)
            byte = static_cast<std::uint8_t>(random());
        TDESContext context;
        InitEncryptDES(key, context, encrypt);
        const TBytes in = RandomBytes(random, 8 * blockCount);
        const TBytes expected = ByEncryptDES(context, in);
        ASSERT_EQ(expected, ByOpenSsl(key, in, encrypt));

        // A guard byte past the end shows any write beyond the blocks.
        TBytes out(in.size() + 1, 0xA5);
        Run(context, in.data(), out.data(), blockCount);
        EXPECT_EQ(out.back(), 0xA5);
        out.pop_back();
        EXPECT_EQ(out, expected);

        TBytes inPlace = in;
        Run(context, inPlace.data(), inPlace.data(), blockCount);
        EXPECT_EQ(inPlace, expected);
    }
};

TEST_P(DESBulk, EveryCountUpToSeveralWidthsBothDirections) {
    std::mt19937_64 random(GetParam().Width);
    for (std::size_t count = 0; count <= 2 * GetParam().Width + 65; ++count)
        for (bool encrypt : {true, false})
            Check(random, count, encrypt);
}

TEST_P(DESBulk, LargeInputsBothDirections) {
    std::mt19937_64 random(7);
    for (std::size_t count : {4096u, 12345u, 100003u})
        for (bool encrypt : {true, false})
            Check(random, count, encrypt);
}

TEST_P(DESBulk, RoundKeyOrderAloneDecidesTheDirection) {
    std::mt19937_64 random(11);
    const TKey64 key{'M', 'a', 'r', 's', 'h', '5', '0', '7'};
    const std::size_t count = 3 * GetParam().Width + 5;
    const TBytes plain = RandomBytes(random, 8 * count);
    TDESContext encryption;
    TDESContext decryption;
    InitEncryptDES(key, encryption, true);
    InitEncryptDES(key, decryption, false);
    encryption.ForEncryption = false;
    decryption.ForEncryption = true;

    TBytes cipher(plain.size());
    Run(encryption, plain.data(), cipher.data(), count);
    EXPECT_EQ(cipher, ByOpenSsl(key, plain, true));
    TBytes back(plain.size());
    Run(decryption, cipher.data(), back.data(), count);
    EXPECT_EQ(back, plain);
}

INSTANTIATE_TEST_SUITE_P(Kernels, DESBulk, testing::ValuesIn(Paths),
                         [](const testing::TestParamInfo<TBulkPath>& info) {
                             return std::string(info.param.Name);
                         });

TEST(DESBulkKernel, TheChosenKernelIsAvailableAndTheWidest) {
    const TDESBulkKernel chosen = DESBulkKernelChosen();
    EXPECT_TRUE(DESBulkKernelAvailable(chosen));
    EXPECT_TRUE(DESBulkKernelAvailable(TDESBulkKernel::Portable));
    if (DESBulkKernelAvailable(TDESBulkKernel::Avx512)) {
        EXPECT_EQ(chosen, TDESBulkKernel::Avx512);
    } else if (DESBulkKernelAvailable(TDESBulkKernel::Avx2)) {
        EXPECT_EQ(chosen, TDESBulkKernel::Avx2);
    }
}

} // namespace

} // namespace cadrelo
