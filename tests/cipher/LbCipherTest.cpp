/*
 * Checks the one-block DES cipher and its key schedule against published vectors, a worked key
 * example and, where CADRELO_TEST_OPENSSL is defined, OpenSSL. A TDESContext is first filled by
 * InitEncryptDES from a key and a direction, then handed to EncryptDES, which overwrites the block
 * it is given. Transform joins the two steps for tests that need just the result, while the others
 * keep the context to compare or reuse its round keys. Random inputs come from generators with
 * fixed seeds, so a failure repeats on the next run.
 */
#include "cipher/LbCipher.h"

#ifdef CADRELO_TEST_OPENSSL
#include "tests/OpenSslDes.h"
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace cadrelo {

namespace {

// A wrong length fails the test but does not stop the conversion. The loop bound then keeps to
// whole pairs of digits and the remaining bytes stay zero: with N = 8, seven digits give three
// bytes.
template <std::size_t N> std::array<std::uint8_t, N> FromHex(const std::string& hex) {
    std::array<std::uint8_t, N> bytes{};
    EXPECT_EQ(hex.size(), 2 * N) << hex;
    for (std::size_t i = 0; i < N && 2 * i + 1 < hex.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

// The block is taken by value, so EncryptDES overwrites a copy and the caller can use the same
// block for both directions.
TDESBlock Transform(const TKey64& key, TDESBlock block, bool encrypt) {
    TDESContext context;
    InitEncryptDES(key, context, encrypt);
    EncryptDES(context, block);
    return block;
}

template <typename T> T RandomBytes(std::mt19937_64& random) {
    T bytes;
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Leaves ForEncryption out on purpose: contexts whose flags differ still count as equal when their
// schedules do.
bool SameRoundKeys(const TDESContext& a, const TDESContext& b) {
    return std::memcmp(a.RoundKeys, b.RoundKeys, sizeof a.RoundKeys) == 0;
}

TEST(LbCipherDesValidation, PublishedKnownAnswerTestsBothDirections) {
    std::ifstream file(CADRELO_CIPHER_TEST_DATA "/des_validation.txt");
    ASSERT_TRUE(file) << "no validation data";
    std::map<std::string, int> rowsPerTable;
    std::string table;
    std::string line;
    // Counts skipped lines too, so that the number in the trace is the line's number in the data
    // file.
    for (int lineNumber = 1; std::getline(file, line); ++lineNumber) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // For "[Variable Key]" the bracket is found at 13, so twelve characters are taken from
            // position 1.
            table = line.substr(1, line.find(']') - 1);
            continue;
        }
        SCOPED_TRACE("line " + std::to_string(lineNumber) + ": " + line);
        std::istringstream fields(line);
        std::string key, plain, cipher;
        ASSERT_TRUE(fields >> key >> plain >> cipher);
        const auto k = FromHex<8>(key);
        EXPECT_EQ(Transform(k, FromHex<8>(plain), true), FromHex<8>(cipher));
        EXPECT_EQ(Transform(k, FromHex<8>(cipher), false), FromHex<8>(plain));
        ++rowsPerTable[table];
    }
    const std::map<std::string, int> published{{"Variable Plaintext", 64},
                                               {"Variable Key", 56},
                                               {"Permutation Operation", 32},
                                               {"Substitution Table", 19}};
    // Comparing the whole map catches a file that is cut short or has lost a table, which the row
    // checks alone would pass. Rows before the first heading would be counted under an empty name
    // and fail here as well.
    EXPECT_EQ(rowsPerTable, published);
}

// OpenSSL is the oracle where the tests have it (not in the Windows build).
#ifdef CADRELO_TEST_OPENSSL
TEST(LbCipherDesValidation, MatchesOpenSslOnRandomKeysAndBlocks) {
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 20000; ++i) {
        const auto key = RandomBytes<TKey64>(random);
        const auto block = RandomBytes<TDESBlock>(random);
        ASSERT_EQ(Transform(key, block, true), OpenSslDES(key, block, true));
        ASSERT_EQ(Transform(key, block, false), OpenSslDES(key, block, false));
    }
}
#endif

// The worked example of FIPS 46-3 key 133457799BBCDFF1: round 1's key is 000110 110000 001011
// 101111 111111 000111 000001 110010 and round 16's is 110010 110011 110110 001011 000011 100001
// 011111 110101. Each six-bit group sits in the low bits of a byte, odd groups in the first word.
TEST(LbCipherInitEncryptDES, PacksEachRoundKeyIntoTwoWordsInTheOrderOfUse) {
    const auto key = FromHex<8>("133457799BBCDFF1");
    TDESContext encrypt;
    TDESContext decrypt;
    InitEncryptDES(key, encrypt, true);
    InitEncryptDES(key, decrypt, false);
    // Groups 1, 3, 5 and 7 of round 1 are 000110, 001011, 111111 and 000001, that is 06, 0B, 3F
    // and 01. The even groups 30, 2F, 07 and 32 make the second word.
    EXPECT_EQ(encrypt.RoundKeys[0], 0x060B3F01u);
    EXPECT_EQ(encrypt.RoundKeys[1], 0x302F0732u);
    EXPECT_EQ(encrypt.RoundKeys[30], 0x3236031Fu);
    EXPECT_EQ(encrypt.RoundKeys[31], 0x330B2135u);
    EXPECT_TRUE(encrypt.ForEncryption);
    EXPECT_FALSE(decrypt.ForEncryption);
    // Round 0 compares decryption words 30 and 31 with encryption words 0 and 1, and round 15
    // compares words 0 and 1 with 30 and 31.
    for (int round = 0; round < 16; ++round) {
        // Decryption holds the same pairs, last round first, each pair unchanged.
        EXPECT_EQ(decrypt.RoundKeys[30 - 2 * round], encrypt.RoundKeys[2 * round]);
        EXPECT_EQ(decrypt.RoundKeys[31 - 2 * round], encrypt.RoundKeys[2 * round + 1]);
    }
    for (auto word : encrypt.RoundKeys)
        EXPECT_EQ(word & 0xC0C0C0C0u, 0u);
}

TEST(LbCipherInitEncryptDES, IgnoresTheParityBits) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 200; ++i) {
        const auto key = RandomBytes<TKey64>(random);
        auto other = key;
        // The parity bit of a DES key byte is its lowest bit. The XOR flips it or keeps it at
        // random and leaves the seven key bits above it alone.
        for (auto& byte : other)
            byte ^= static_cast<std::uint8_t>(random() & 1);
        for (bool encrypt : {true, false}) {
            TDESContext a;
            TDESContext b;
            InitEncryptDES(key, a, encrypt);
            InitEncryptDES(other, b, encrypt);
            EXPECT_TRUE(SameRoundKeys(a, b));
        }
    }
}

TEST(LbCipherEncryptDES, TheOrderOfTheRoundKeysAloneDecidesTheDirection) {
    std::mt19937_64 random(11);
    const auto key = RandomBytes<TKey64>(random);
    const auto block = RandomBytes<TDESBlock>(random);
    TDESContext encrypt;
    TDESContext decrypt;
    InitEncryptDES(key, encrypt, true);
    InitEncryptDES(key, decrypt, false);
    const TDESContext before = encrypt;
    // From here each flag contradicts the order of its round keys. The round trip below would also
    // hold if both directions were swapped, so the comparisons with OpenSSL settle which context
    // does which.
    encrypt.ForEncryption = false;
    decrypt.ForEncryption = true;

    TDESBlock b = block;
    EncryptDES(encrypt, b);
#ifdef CADRELO_TEST_OPENSSL
    EXPECT_EQ(b, OpenSslDES(key, block, true));
#endif
    EncryptDES(decrypt, b);
    EXPECT_EQ(b, block);
    // At this point b is the plain block again, so this decrypts data that was never encrypted.
    EncryptDES(decrypt, b);
#ifdef CADRELO_TEST_OPENSSL
    EXPECT_EQ(b, OpenSslDES(key, block, false));
#endif
    // Use does not change a context.
    EXPECT_TRUE(SameRoundKeys(encrypt, before));
}

// A weak key's schedule is the same in both directions, so encrypting twice gives the block back.
TEST(LbCipherEncryptDES, AcceptsWeakKeysAsTheyAre) {
    std::mt19937_64 random(13);
    for (const char* hex :
         {"0101010101010101", "FEFEFEFEFEFEFEFE", "E0E0E0E0F1F1F1F1", "1F1F1F1F0E0E0E0E"}) {
        SCOPED_TRACE(hex);
        const auto key = FromHex<8>(hex);
        const auto block = RandomBytes<TDESBlock>(random);
        TDESContext context;
        InitEncryptDES(key, context, true);
        TDESBlock b = block;
        EncryptDES(context, b);
#ifdef CADRELO_TEST_OPENSSL
        EXPECT_EQ(b, OpenSslDES(key, block, true));
#endif
        // The same encrypting context is used again instead of a decrypting one. Each of these
        // keys yields sixteen equal round keys, so reversing their order changes nothing.
        EncryptDES(context, b);
        EXPECT_EQ(b, block);
    }
}

} // namespace

} // namespace cadrelo
