// The AVX-512 bitsliced DES kernel: 512 blocks at a time, every gate of the S-box circuits one
// vpternlog. Built with -mavx512f and called only when the processor has AVX-512F.

#include "cipher/LbDesBulkKernel.h"

// GCC 12 takes the deliberately undefined pass-through operand inside the shift intrinsics for an
// uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace cadrelo {

namespace {

struct Avx512Ops {
    using V = __m512i;
    static constexpr std::size_t Lanes = 8;
    static constexpr bool Ternary = true;

    static V Load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    static void Store(std::uint8_t* p, V v) { _mm512_storeu_si512(p, v); }
    static V Splat(std::uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
    static V Key(const std::uint64_t* mask) { return Splat(*mask); }
    static V Xor(V a, V b) { return _mm512_xor_si512(a, b); }
    // Bit (a << 2 | b << 1 | c) of Imm is the result for those input bits.
    template <int Imm> static V Tern(V a, V b, V c) {
        return _mm512_ternarylogic_epi64(a, b, c, Imm);
    }
    template <int J> static V Shl(V a) { return _mm512_slli_epi64(a, J); }
    template <int J> static V Shr(V a) { return _mm512_srli_epi64(a, J); }
};

} // namespace

void DESBulkAvx512(const TDESBulkKeys& keys, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t groups) {
    DESBulkGroups<Avx512Ops>(keys, in, out, groups);
}

} // namespace cadrelo
