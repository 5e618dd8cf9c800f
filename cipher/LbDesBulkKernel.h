#pragma once

// The bitsliced DES kernels' shared body, included by each kernel's own source file (each built for
// its own instruction set). Everything here is a template over the kernel's vector operations, so
// every instantiation is private to its file and no code built for one instruction set can be
// picked up by another. Only this header's plain declarations are shared.
//
// A kernel takes 64 vectors of N 64-bit lanes, one lane holding one block: vector r lane l holds
// block N*r + l, read as a little-endian 64-bit word (so the standard's bit 1, the top bit of byte
// 0, is bit 7 of the word). Transposing the 64 x 64 bit matrix of each lane gives 64 bit-slices:
// slice c holds bit c of every block. DES on slices is pure logic: the permutations are indices
// known at compile time, the S-boxes are gate circuits, and every gate works on all blocks at once.

#include "cipher/LbDesBulkSboxes.h"
#include "cipher/LbDesTables.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace cadrelo {

// The 16 round keys, one mask per key bit (0 or all ones), in the order the context holds them.
// Within a round the 48 bits are in the round key's own order: the six that meet S-box 1 first.
struct TDESBulkKeys {
    std::uint64_t Mask[16][48];
};

// Each kernel transforms `groups` whole groups of its width, reading all of a group before writing
// any of it, so that `in` may equal `out`.
constexpr std::size_t DESBulkPortableWidth = 64;
constexpr std::size_t DESBulkAvx2Width = 256;
constexpr std::size_t DESBulkAvx512Width = 512;
void DESBulkPortable(const TDESBulkKeys& keys, const std::uint8_t* in, std::uint8_t* out,
                     std::size_t groups);
void DESBulkAvx2(const TDESBulkKeys& keys, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t groups);
void DESBulkAvx512(const TDESBulkKeys& keys, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t groups);

// The expansion E from 0: S-box k's input bit j (k and j from 0) is bit DESBulkE[6k + j] (from 0)
// of the half read. Derived from des::E.
consteval std::array<int, 48> MakeDESBulkE() {
    std::array<int, 48> e{};
    for (int i = 0; i < 48; ++i)
        e[i] = des::E[i] - 1;
    return e;
}
inline constexpr std::array<int, 48> DESBulkE = MakeDESBulkE();
static_assert(DESBulkE[0] == 31 && DESBulkE[1] == 0 && DESBulkE[47] == 0, "E numbered wrongly");

// The permutation P turned round, from 0: S-box k's output bit j (k and j from 0) lands on bit
// DESBulkPInv[4k + j] (from 0) of the half updated. Derived from des::P, whose output bit i is its
// input bit P[i - 1].
consteval std::array<int, 32> MakeDESBulkPInv() {
    std::array<int, 32> inverse{};
    for (int i = 0; i < 32; ++i)
        inverse[des::P[i] - 1] = i;
    return inverse;
}
inline constexpr std::array<int, 32> DESBulkPInv = MakeDESBulkPInv();
static_assert(DESBulkPInv[0] == 8 && DESBulkPInv[15] == 0 && DESBulkPInv[31] == 20,
              "P turned round wrongly");

// Where each word bit's slice lives in the state: s[0..31] is the left half and s[32..63] the right
// half, each bit in the standard's order after the initial permutation (output bit i of IP is
// input bit des::IP[i - 1]); the standard's block bit n is bit 8 * ((n-1) / 8) + 7 - (n-1) % 8 of
// the word, its bytes being most significant bit first. Derived from des::IP.
consteval std::array<int, 64> MakeDESBulkSlot() {
    std::array<int, 64> slots{};
    for (int i = 0; i < 64; ++i) {
        const int n = des::IP[i] - 1;
        slots[8 * (n / 8) + 7 - n % 8] = i;
    }
    return slots;
}
inline constexpr std::array<int, 64> DESBulkSlot = MakeDESBulkSlot();
// IP's first output bit is block bit 58 (word bit 62), its 33rd block bit 57 (word bit 63), its
// eighth block bit 2 (word bit 6).
static_assert(DESBulkSlot[62] == 0 && DESBulkSlot[63] == 32 && DESBulkSlot[6] == 7,
              "slots placed wrongly");

// One exchange between two rows: bit J of the row index trades places with bit J of the column
// index, so lo's high J-bit groups swap with hi's low ones.
template <class Ops, int J> inline void DESBulkExchange(typename Ops::V& lo, typename Ops::V& hi) {
    constexpr std::uint64_t mask = J == 32   ? 0x00000000FFFFFFFFull
                                   : J == 16 ? 0x0000FFFF0000FFFFull
                                   : J == 8  ? 0x00FF00FF00FF00FFull
                                   : J == 4  ? 0x0F0F0F0F0F0F0F0Full
                                   : J == 2  ? 0x3333333333333333ull
                                             : 0x5555555555555555ull;
    const typename Ops::V m = Ops::Splat(mask);
    const typename Ops::V l = lo;
    const typename Ops::V h = hi;
    if constexpr (Ops::Ternary) {
        // Two selections, one gate each.
        lo = Ops::template Tern<0xCA>(m, l, Ops::template Shl<J>(h));
        hi = Ops::template Tern<0xCA>(m, Ops::template Shr<J>(l), h);
    } else {
        const typename Ops::V t = Ops::And(Ops::Xor(Ops::template Shr<J>(l), h), m);
        lo = Ops::Xor(l, Ops::template Shl<J>(t));
        hi = Ops::Xor(h, t);
    }
}

// Three of the six exchange stages of the 64 x 64 transposition, on eight rows held in registers:
// v[i] is row Base + Unit * i, and the stages are those of 4 * Unit, 2 * Unit and Unit. The stages
// commute, so the transposition is two passes of this: Unit 8 over every Base 0..7, and Unit 1 over
// every Base 0, 8, ..., 56. Afterwards bit r of row c is what bit c of row r was.
template <class Ops, int Unit> inline void DESBulkTranspose8(typename Ops::V* v) {
#pragma GCC unroll 8
    for (int i = 0; i < 4; ++i)
        DESBulkExchange<Ops, 4 * Unit>(v[i], v[i + 4]);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i)
        if (!(i & 2))
            DESBulkExchange<Ops, 2 * Unit>(v[i], v[i + 2]);
#pragma GCC unroll 8
    for (int i = 0; i < 8; i += 2)
        DESBulkExchange<Ops, Unit>(v[i], v[i + 1]);
}

// S-box Box (from 0) of one round: reads six bits of half x, exclusive-ors four into half y.
template <class Ops, int Box>
inline void DESBulkSbox(const typename Ops::V* x, typename Ops::V* y, const std::uint64_t* k) {
    using V = typename Ops::V;
    constexpr const int* e = DESBulkE.data() + 6 * Box;
    constexpr const int* p = DESBulkPInv.data() + 4 * Box;
    const V x0 = Ops::Xor(x[e[0]], Ops::Key(k + 6 * Box));
    const V x1 = Ops::Xor(x[e[1]], Ops::Key(k + 6 * Box + 1));
    const V x2 = Ops::Xor(x[e[2]], Ops::Key(k + 6 * Box + 2));
    const V x3 = Ops::Xor(x[e[3]], Ops::Key(k + 6 * Box + 3));
    const V x4 = Ops::Xor(x[e[4]], Ops::Key(k + 6 * Box + 4));
    const V x5 = Ops::Xor(x[e[5]], Ops::Key(k + 6 * Box + 5));
    V& y0 = y[p[0]];
    V& y1 = y[p[1]];
    V& y2 = y[p[2]];
    V& y3 = y[p[3]];
    // Only the circuits that the kernel's operations can build are named.
    using TCircuit = void (*)(V, V, V, V, V, V, V&, V&, V&, V&);
    if constexpr (Ops::Ternary) {
        constexpr TCircuit circuits[8] = {DESSboxT1<Ops>, DESSboxT2<Ops>, DESSboxT3<Ops>,
                                          DESSboxT4<Ops>, DESSboxT5<Ops>, DESSboxT6<Ops>,
                                          DESSboxT7<Ops>, DESSboxT8<Ops>};
        circuits[Box](x0, x1, x2, x3, x4, x5, y0, y1, y2, y3);
    } else {
        constexpr TCircuit circuits[8] = {DESSboxB1<Ops>, DESSboxB2<Ops>, DESSboxB3<Ops>,
                                          DESSboxB4<Ops>, DESSboxB5<Ops>, DESSboxB6<Ops>,
                                          DESSboxB7<Ops>, DESSboxB8<Ops>};
        circuits[Box](x0, x1, x2, x3, x4, x5, y0, y1, y2, y3);
    }
}

// One round: y ^= f(x, k).
template <class Ops>
inline void DESBulkRound(const typename Ops::V* x, typename Ops::V* y, const std::uint64_t* k) {
    DESBulkSbox<Ops, 0>(x, y, k);
    DESBulkSbox<Ops, 1>(x, y, k);
    DESBulkSbox<Ops, 2>(x, y, k);
    DESBulkSbox<Ops, 3>(x, y, k);
    DESBulkSbox<Ops, 4>(x, y, k);
    DESBulkSbox<Ops, 5>(x, y, k);
    DESBulkSbox<Ops, 6>(x, y, k);
    DESBulkSbox<Ops, 7>(x, y, k);
}

// Transforms whole groups of Ops::Lanes * 64 blocks.
template <class Ops>
inline void DESBulkGroups(const TDESBulkKeys& keys, const std::uint8_t* in, std::uint8_t* out,
                          std::size_t groups) {
    using V = typename Ops::V;
    constexpr std::size_t rowBytes = Ops::Lanes * 8;
    alignas(64) V a[64];
    alignas(64) V s[64];
    V v[8];
    for (; groups > 0; --groups, in += 64 * rowBytes, out += 64 * rowBytes) {
        for (int base = 0; base < 8; ++base) {
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                v[i] = Ops::Load(in + (base + 8 * i) * rowBytes);
            DESBulkTranspose8<Ops, 8>(v);
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                a[base + 8 * i] = v[i];
        }
        // The initial permutation is only a choice of places.
        for (int base = 0; base < 64; base += 8) {
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                v[i] = a[base + i];
            DESBulkTranspose8<Ops, 1>(v);
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                s[DESBulkSlot[base + i]] = v[i];
        }
        // The halves stay where they are: odd rounds update L from R, even rounds R from L.
        for (int round = 0; round < 16; round += 2) {
            DESBulkRound<Ops>(s + 32, s, keys.Mask[round]);
            DESBulkRound<Ops>(s, s + 32, keys.Mask[round + 1]);
        }
        // The final exchange of halves and the inverse of the initial permutation: the same places
        // with the halves swapped.
        for (int base = 0; base < 64; base += 8) {
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                v[i] = s[(DESBulkSlot[base + i] + 32) % 64];
            DESBulkTranspose8<Ops, 1>(v);
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                a[base + i] = v[i];
        }
        for (int base = 0; base < 8; ++base) {
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                v[i] = a[base + 8 * i];
            DESBulkTranspose8<Ops, 8>(v);
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i)
                Ops::Store(out + (base + 8 * i) * rowBytes, v[i]);
        }
    }
}

} // namespace cadrelo
