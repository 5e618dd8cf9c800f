#include "cipher/LbCipher.h"

#include <bit>

namespace cadrelo {

namespace {

using TTable = std::array<std::uint32_t, 64>;

// clang-format off
// The S-boxes S1 to S8 of FIPS 46-3: SBox[k - 1][row][column].
constexpr std::uint8_t SBox[8][4][16] = {
    {
        {14,  4, 13,  1,  2, 15, 11,  8,  3, 10,  6, 12,  5,  9,  0,  7},
        { 0, 15,  7,  4, 14,  2, 13,  1, 10,  6, 12, 11,  9,  5,  3,  8},
        { 4,  1, 14,  8, 13,  6,  2, 11, 15, 12,  9,  7,  3, 10,  5,  0},
        {15, 12,  8,  2,  4,  9,  1,  7,  5, 11,  3, 14, 10,  0,  6, 13},
    },
    {
        {15,  1,  8, 14,  6, 11,  3,  4,  9,  7,  2, 13, 12,  0,  5, 10},
        { 3, 13,  4,  7, 15,  2,  8, 14, 12,  0,  1, 10,  6,  9, 11,  5},
        { 0, 14,  7, 11, 10,  4, 13,  1,  5,  8, 12,  6,  9,  3,  2, 15},
        {13,  8, 10,  1,  3, 15,  4,  2, 11,  6,  7, 12,  0,  5, 14,  9},
    },
    {
        {10,  0,  9, 14,  6,  3, 15,  5,  1, 13, 12,  7, 11,  4,  2,  8},
        {13,  7,  0,  9,  3,  4,  6, 10,  2,  8,  5, 14, 12, 11, 15,  1},
        {13,  6,  4,  9,  8, 15,  3,  0, 11,  1,  2, 12,  5, 10, 14,  7},
        { 1, 10, 13,  0,  6,  9,  8,  7,  4, 15, 14,  3, 11,  5,  2, 12},
    },
    {
        { 7, 13, 14,  3,  0,  6,  9, 10,  1,  2,  8,  5, 11, 12,  4, 15},
        {13,  8, 11,  5,  6, 15,  0,  3,  4,  7,  2, 12,  1, 10, 14,  9},
        {10,  6,  9,  0, 12, 11,  7, 13, 15,  1,  3, 14,  5,  2,  8,  4},
        { 3, 15,  0,  6, 10,  1, 13,  8,  9,  4,  5, 11, 12,  7,  2, 14},
    },
    {
        { 2, 12,  4,  1,  7, 10, 11,  6,  8,  5,  3, 15, 13,  0, 14,  9},
        {14, 11,  2, 12,  4,  7, 13,  1,  5,  0, 15, 10,  3,  9,  8,  6},
        { 4,  2,  1, 11, 10, 13,  7,  8, 15,  9, 12,  5,  6,  3,  0, 14},
        {11,  8, 12,  7,  1, 14,  2, 13,  6, 15,  0,  9, 10,  4,  5,  3},
    },
    {
        {12,  1, 10, 15,  9,  2,  6,  8,  0, 13,  3,  4, 14,  7,  5, 11},
        {10, 15,  4,  2,  7, 12,  9,  5,  6,  1, 13, 14,  0, 11,  3,  8},
        { 9, 14, 15,  5,  2,  8, 12,  3,  7,  0,  4, 10,  1, 13, 11,  6},
        { 4,  3,  2, 12,  9,  5, 15, 10, 11, 14,  1,  7,  6,  0,  8, 13},
    },
    {
        { 4, 11,  2, 14, 15,  0,  8, 13,  3, 12,  9,  7,  5, 10,  6,  1},
        {13,  0, 11,  7,  4,  9,  1, 10, 14,  3,  5, 12,  2, 15,  8,  6},
        { 1,  4, 11, 13, 12,  3,  7, 14, 10, 15,  6,  8,  0,  5,  9,  2},
        { 6, 11, 13,  8,  1,  4, 10,  7,  9,  5,  0, 15, 14,  2,  3, 12},
    },
    {
        {13,  2,  8,  4,  6, 15, 11,  1, 10,  9,  3, 14,  5,  0, 12,  7},
        { 1, 15, 13,  8, 10,  3,  7,  4, 12,  5,  6, 11,  0, 14,  9,  2},
        { 7, 11,  4,  1,  9, 12, 14,  2,  0,  6, 10, 13, 15,  3,  5,  8},
        { 2,  1, 14,  7,  4, 10,  8, 13, 15, 12,  9,  0,  3,  5,  6, 11},
    },
};
// clang-format on

// The permutation P of FIPS 46-3: bit i of its output (1 = most significant) is bit P[i - 1] of
// its input.
constexpr std::uint8_t P[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Permuted choice 1 of FIPS 46-3: the key bits that form C (the first 28) and D (the last 28).
constexpr std::uint8_t PC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                  10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                  63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                  14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Permuted choice 2 of FIPS 46-3: the bits of the rotated C and D (1 to 56) that form a round key,
// six for each S-box in turn.
constexpr std::uint8_t PC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                  26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                  51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// How far C and D stand rotated left before each round's choice: the standard's shifts
// 1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1, summed.
constexpr std::uint8_t TotalRotation[16] = {1,  2,  4,  6,  8,  10, 12, 14,
                                            15, 17, 19, 21, 23, 25, 27, 28};

// Table k (1 to 8) maps the six input bits of S-box k to its four output bits, placed where S-box k
// puts them in the 32-bit result, passed through P and rotated left one bit, because the rounds
// keep both halves rotated left one bit.
constexpr TTable MakeTable(int k) {
    TTable table{};
    for (unsigned v = 0; v < 64; ++v) {
        // The first and last input bits choose the row, the four between the column.
        unsigned row = ((v >> 4) & 2) | (v & 1);
        unsigned column = (v >> 1) & 15;
        std::uint32_t placed = std::uint32_t{SBox[k - 1][row][column]} << (32 - 4 * k);
        std::uint32_t permuted = 0;
        for (int i = 0; i < 32; ++i)
            if ((placed >> (32 - P[i])) & 1)
                permuted |= std::uint32_t{1} << (31 - i);
        table[v] = std::rotl(permuted, 1);
    }
    return table;
}

constexpr TTable T1 = MakeTable(1);
constexpr TTable T2 = MakeTable(2);
constexpr TTable T3 = MakeTable(3);
constexpr TTable T4 = MakeTable(4);
constexpr TTable T5 = MakeTable(5);
constexpr TTable T6 = MakeTable(6);
constexpr TTable T7 = MakeTable(7);
constexpr TTable T8 = MakeTable(8);
static_assert(T1[0] == 0x01010400 && T2[0] == 0x80108020, "S-box tables built wrongly");

std::uint32_t LoadBigEndian(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

void StoreBigEndian(std::uint32_t word, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(word >> 24);
    bytes[1] = static_cast<std::uint8_t>(word >> 16);
    bytes[2] = static_cast<std::uint8_t>(word >> 8);
    bytes[3] = static_cast<std::uint8_t>(word);
}

// Swaps the bits of `b` selected by `mask` with the bits of `a` that stand `shift` places higher.
inline void Exchange(std::uint32_t& a, std::uint32_t& b, int shift, std::uint32_t mask) {
    std::uint32_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
}

// One round: reads half `x`, updates half `y`. The round key's packing puts each S-box input in
// the low six bits of one byte of w.
inline void Round(std::uint32_t x, std::uint32_t& y, std::uint32_t k1, std::uint32_t k2) {
    std::uint32_t w = std::rotr(x, 4) ^ k1;
    y ^= T7[w & 63] ^ T5[(w >> 8) & 63] ^ T3[(w >> 16) & 63] ^ T1[(w >> 24) & 63];
    w = x ^ k2;
    y ^= T8[w & 63] ^ T6[(w >> 8) & 63] ^ T4[(w >> 16) & 63] ^ T2[(w >> 24) & 63];
}

} // namespace

void InitEncryptDES(const TKey64& key, TDESContext& context, bool encrypt) {
    // The key schedule runs once per context, so it works bit by bit, as the standard reads.
    std::uint8_t chosen[56];
    for (int j = 0; j < 56; ++j) {
        int bit = PC1[j] - 1;
        chosen[j] = (key[bit / 8] >> (7 - bit % 8)) & 1;
    }
    for (int round = 0; round < 16; ++round) {
        std::uint8_t rotated[56];
        for (int j = 0; j < 56; ++j) {
            int half = j < 28 ? 0 : 28;
            rotated[j] = chosen[half + (j - half + TotalRotation[round]) % 28];
        }
        std::uint32_t group[8] = {};
        for (int j = 0; j < 48; ++j)
            group[j / 6] = group[j / 6] << 1 | rotated[PC2[j] - 1];
        // Decryption uses the same pairs, last round first.
        int slot = encrypt ? 2 * round : 30 - 2 * round;
        context.RoundKeys[slot] = group[0] << 24 | group[2] << 16 | group[4] << 8 | group[6];
        context.RoundKeys[slot + 1] = group[1] << 24 | group[3] << 16 | group[5] << 8 | group[7];
    }
    context.ForEncryption = encrypt;
}

void EncryptDES(const TDESContext& context, TDESBlock& block) {
    std::uint32_t left = LoadBigEndian(&block[0]);
    std::uint32_t right = LoadBigEndian(&block[4]);

    // The initial permutation, leaving both halves rotated left one bit.
    Exchange(left, right, 4, 0x0F0F0F0F);
    Exchange(left, right, 16, 0x0000FFFF);
    Exchange(right, left, 2, 0x33333333);
    Exchange(right, left, 8, 0x00FF00FF);
    right = std::rotl(right, 1);
    std::uint32_t t = (left ^ right) & 0xAAAAAAAA;
    left ^= t;
    right ^= t;
    left = std::rotl(left, 1);

    // The halves stay in place: each pass does an odd round and an even round.
    const std::uint32_t* k = context.RoundKeys;
    for (int pass = 0; pass < 8; ++pass, k += 4) {
        Round(right, left, k[0], k[1]);
        Round(left, right, k[2], k[3]);
    }

    // The final exchange of halves, then the inverse permutation.
    std::uint32_t a = right;
    std::uint32_t b = left;
    a = std::rotr(a, 1);
    t = (a ^ b) & 0xAAAAAAAA;
    a ^= t;
    b ^= t;
    b = std::rotr(b, 1);
    Exchange(b, a, 8, 0x00FF00FF);
    Exchange(b, a, 2, 0x33333333);
    Exchange(a, b, 16, 0x0000FFFF);
    Exchange(a, b, 4, 0x0F0F0F0F);

    StoreBigEndian(a, &block[0]);
    StoreBigEndian(b, &block[4]);
}

} // namespace cadrelo
