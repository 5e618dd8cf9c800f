/*
 * Checks the many-block DES path against the one-block EncryptDES and an oracle that starts from
 * the key. The fixture runs its tests for each pairing of a path, either a forced kernel or the
 * run-time choice, with a buffer placement, and skips kernels the processor lacks. Check works out
 * the expected bytes, confirms them with the oracle, then runs the path once into a separate
 * buffer and once in place. TPlacedBytes supplies those buffers at a set alignment with a guard
 * byte behind them. The last test checks which kernel is chosen.
 */
#include "cipher/LbDesBulk.h"

#ifdef CADRELO_TEST_OPENSSL
#include "tests/OpenSslDes.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace cadrelo {

namespace {

using TBytes = std::vector<std::uint8_t>;

// One way of running the bulk path: a forced kernel, or the run-time choice.
struct TBulkPath {
    // Becomes part of the GoogleTest case name, so it must keep to letters, digits and underscores
    // and be unique within the table.
    const char* Name;
    bool Chosen;
    // Read only when Chosen is false; for the run-time choice its value has no effect.
    TDESBulkKernel Kernel;
    // Counted in blocks. The tests derive their block counts from it: 256 makes the exhaustive
    // test run from 0 to 577 blocks.
    std::size_t Width;
};

// GoogleTest shows a case by its name, the same on every build, not by its bytes.
std::ostream& operator<<(std::ostream& os, const TBulkPath& path) {
    return os << path.Name;
}

// The run-time choice carries the largest width of the table, so its counts go past two full
// widths whichever of these kernels is picked.
const TBulkPath Paths[] = {
    {"Portable", false, TDESBulkKernel::Portable, 64},
    {"Avx2", false, TDESBulkKernel::Avx2, 256},
    {"Avx512", false, TDESBulkKernel::Avx512, 512},
    {"Chosen", true, TDESBulkKernel::Portable, 512},
};

// Where the buffers handed to the bulk path start, in bytes past a 64-byte boundary: the kernels
// must not count on aligned input or output. The in-place runs use the input's place.
struct TPlacement {
    const char* Name;
    std::size_t In;
    std::size_t Out;
};

// Offsets 1 and 7 are both odd, so neither buffer is aligned even to two bytes, and they differ,
// so input and output do not share an alignment.
const TPlacement Placements[] = {
    {"Aligned", 0, 0},
    {"Misaligned", 1, 7},
};

// Bytes placed `offset` bytes past a 64-byte boundary, followed by a guard byte that shows any
// write beyond them.
class TPlacedBytes {
public:
    static constexpr std::uint8_t Guard = 0xA5;

    // The store has room for up to 63 bytes of skipping, the offset, the data and one guard byte.
    // Everything starts as Guard, so the byte after the data already holds it.
    TPlacedBytes(const TBytes& bytes, std::size_t offset)
        : FStore(bytes.size() + 64 + offset + 1, Guard), FSize(bytes.size()) {
        const auto address = reinterpret_cast<std::uintptr_t>(FStore.data());
        // An address 16 past a boundary skips 48 bytes. The outer remainder turns the 64 of an
        // already aligned address into 0.
        FData = FStore.data() + (64 - address % 64) % 64 + offset;
        std::copy(bytes.begin(), bytes.end(), FData);
    }
    // FData points into this object's own FStore, so a member-wise copy would point into the other
    // object's store.
    TPlacedBytes(const TPlacedBytes&) = delete;
    TPlacedBytes& operator=(const TPlacedBytes&) = delete;

    std::uint8_t* Data() { return FData; }
    TBytes Bytes() const { return TBytes(FData, FData + FSize); }
    std::uint8_t After() const { return FData[FSize]; }

private:
    TBytes FStore;
    std::size_t FSize;
    std::uint8_t* FData;
};

TBytes RandomBytes(std::mt19937_64& random, std::size_t count) {
    TBytes bytes(count);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Each block is transformed on its own, with no chaining. The size must be a multiple of 8,
// because every step copies eight whole bytes.
TBytes ByEncryptDES(const TDESContext& context, TBytes data) {
    TDESBlock block;
    for (std::size_t i = 0; i < data.size(); i += 8) {
        std::memcpy(block.data(), data.data() + i, 8);
        EncryptDES(context, block);
        std::memcpy(data.data() + i, block.data(), 8);
    }
    return data;
}

#ifdef CADRELO_TEST_OPENSSL
// Takes the key and not the context, so the round keys under test have no part in this result.
TBytes ByOracle(const TKey64& key, TBytes data, bool encrypt) {
    return OpenSslEcb(key, std::move(data), encrypt);
}
#else
// Where the tests have no OpenSSL (the Windows build), the block cipher is the oracle: the
// published validation vectors check it there.
TBytes ByOracle(const TKey64& key, TBytes data, bool encrypt) {
    TDESContext context;
    InitEncryptDES(key, context, encrypt);
    return ByEncryptDES(context, std::move(data));
}
#endif

class LbDesBulk : public testing::TestWithParam<std::tuple<TBulkPath, TPlacement>> {
protected:
    static const TBulkPath& Path() { return std::get<0>(GetParam()); }
    static const TPlacement& Placement() { return std::get<1>(GetParam()); }

    // A skip in SetUp keeps the test body from running, so a forced kernel is not called on a
    // processor without it. The run-time choice is never skipped.
    void SetUp() override {
        if (!Path().Chosen && !DESBulkKernelAvailable(Path().Kernel))
            GTEST_SKIP() << "the processor lacks this kernel";
    }

    void Run(const TDESContext& context, const std::uint8_t* in, std::uint8_t* out,
             std::size_t blockCount) {
        if (Path().Chosen)
            EncryptDESBlocks(context, in, out, blockCount);
        else
            EncryptDESBlocksWith(Path().Kernel, context, in, out, blockCount);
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
        // Ends this check if the two references disagree, since a bulk result could not be judged
        // against them.
        ASSERT_EQ(expected, ByOracle(key, in, encrypt));

        TPlacedBytes source(in, Placement().In);
        // The output starts as guard bytes, so a block the kernel fails to write shows up as a
        // difference from the expected bytes.
        TPlacedBytes out(TBytes(in.size(), TPlacedBytes::Guard), Placement().Out);
        Run(context, source.Data(), out.Data(), blockCount);
        EXPECT_EQ(out.After(), TPlacedBytes::Guard);
        EXPECT_EQ(out.Bytes(), expected);

        TPlacedBytes inPlace(in, Placement().In);
        // Input and output are the same pointer, so a kernel that stored a result before loading
        // all it still needs from there would fail here.
        Run(context, inPlace.Data(), inPlace.Data(), blockCount);
        EXPECT_EQ(inPlace.After(), TPlacedBytes::Guard);
        EXPECT_EQ(inPlace.Bytes(), expected);
    }
};

TEST_P(LbDesBulk, EveryCountUpToSeveralWidthsBothDirections) {
    std::mt19937_64 random(Path().Width);
    for (std::size_t count = 0; count <= 2 * Path().Width + 65; ++count)
        for (bool encrypt : {true, false})
            Check(random, count, encrypt);
}

TEST_P(LbDesBulk, LargeInputsBothDirections) {
    std::mt19937_64 random(7);
    // 4096 is a multiple of every width in the table. The other two leave a partial group even for
    // 64 blocks: 12345 leaves 57 and 100003 leaves 35.
    for (std::size_t count : {4096u, 12345u, 100003u})
        for (bool encrypt : {true, false})
            Check(random, count, encrypt);
}

TEST_P(LbDesBulk, RoundKeyOrderAloneDecidesTheDirection) {
    std::mt19937_64 random(11);
    const TKey64 key{'M', 'a', 'r', 's', 'h', '5', '0', '7'};
    // Three full widths and a rest of five blocks, 197 for a width of 64, so that whole groups and
    // the tail both run with the contradicting flags.
    const std::size_t count = 3 * Path().Width + 5;
    const TBytes plain = RandomBytes(random, 8 * count);
    TDESContext encryption;
    TDESContext decryption;
    InitEncryptDES(key, encryption, true);
    InitEncryptDES(key, decryption, false);
    encryption.ForEncryption = false;
    decryption.ForEncryption = true;

    TPlacedBytes source(plain, Placement().In);
    TPlacedBytes cipher(TBytes(plain.size()), Placement().Out);
    Run(encryption, source.Data(), cipher.Data(), count);
    EXPECT_EQ(cipher.Bytes(), ByOracle(key, plain, true));
    TPlacedBytes back(TBytes(plain.size()), Placement().In);
    Run(decryption, cipher.Data(), back.Data(), count);
    EXPECT_EQ(back.Bytes(), plain);
}

// Four paths and two placements give eight cases, with names such as Avx2_Misaligned.
INSTANTIATE_TEST_SUITE_P(Kernels, LbDesBulk,
                         testing::Combine(testing::ValuesIn(Paths), testing::ValuesIn(Placements)),
                         [](const testing::TestParamInfo<LbDesBulk::ParamType>& info) {
                             return std::string(std::get<0>(info.param).Name) + "_" +
                                    std::get<1>(info.param).Name;
                         });

TEST(LbDesBulkKernel, TheChosenKernelIsAvailableAndTheWidest) {
    const TDESBulkKernel chosen = DESBulkKernelChosen();
    EXPECT_TRUE(DESBulkKernelAvailable(chosen));
    EXPECT_TRUE(DESBulkKernelAvailable(TDESBulkKernel::Portable));
    // Goes from the widest kernel down, because a processor with Avx512 may well offer Avx2 too
    // and must not be held to the narrower one.
    if (DESBulkKernelAvailable(TDESBulkKernel::Avx512)) {
        EXPECT_EQ(chosen, TDESBulkKernel::Avx512);
    } else if (DESBulkKernelAvailable(TDESBulkKernel::Avx2)) {
        EXPECT_EQ(chosen, TDESBulkKernel::Avx2);
    }
}

} // namespace

} // namespace cadrelo
