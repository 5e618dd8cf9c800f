#include "cipher/LbCipher.h"

#include "cipher/LbDesTables.h"

#include <bit>

namespace cadrelo {

namespace {

using TTable = std::array<std::uint32_t, 64>;

// How far C and D stand rotated left before each round's choice: the standard's shifts, summed.
constexpr std::array<std::uint8_t, 16> MakeTotalRotation() {
    std::array<std::uint8_t, 16> total{};
    int sum = 0;
    for (int round = 0; round < 16; ++round)
        total[round] = static_cast<std::uint8_t>(sum += des::Shifts[round]);
    return total;
}
constexpr std::array<std::uint8_t, 16> TotalRotation = MakeTotalRotation();
// Derived from des::Shifts; after the last round C and D have turned once round.
static_assert(TotalRotation[0] == 1 && TotalRotation[8] == 15 && TotalRotation[15] == 28,
              "rotations summed wrongly");

// Table k (1 to 8) maps the six input bits of S-box k to its four output bits, placed where S-box k
// puts them in the 32-bit result, passed through P and rotated left one bit, because the rounds
// keep both halves rotated left one bit.
constexpr TTable MakeTable(int k) {
    TTable table{};
    for (unsigned v = 0; v < 64; ++v) {
        std::uint32_t placed = std::uint32_t{des::SBoxOutput(k, v)} << (32 - 4 * k);
        std::uint32_t permuted = 0;
        for (int i = 0; i < 32; ++i)
            if ((placed >> (32 - des::P[i])) & 1)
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
// Derived from des::SBox and des::P.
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

// One round: reads half `x`, updates half `y`. The round key's packing (RoundKeyGroupPlace) puts
// each S-box input in the low six bits of one byte of w.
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
        int bit = des::PC1[j] - 1;
        chosen[j] = (key[bit / 8] >> (7 - bit % 8)) & 1;
    }
    for (int round = 0; round < 16; ++round) {
        std::uint8_t rotated[56];
        for (int j = 0; j < 56; ++j) {
            int half = j < 28 ? 0 : 28;
            rotated[j] = chosen[half + (j - half + TotalRotation[round]) % 28];
        }
        // Decryption uses the same pairs, last round first.
        const int slot = encrypt ? 2 * round : 30 - 2 * round;
        context.RoundKeys[slot] = context.RoundKeys[slot + 1] = 0;
        for (int box = 0; box < 8; ++box) {
            std::uint32_t group = 0;
            for (int j = 6 * box; j < 6 * box + 6; ++j)
                group = group << 1 | rotated[des::PC2[j] - 1];
            const TRoundKeyGroupPlace place = RoundKeyGroupPlace(box);
            context.RoundKeys[slot + place.Word] |= group << place.Shift;
        }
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
