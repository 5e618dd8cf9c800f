// The AVX2 bitsliced DES kernel: 256 blocks at a time. Built with -mavx2 and called only when the
// processor has AVX2.

#include "cipher/LbDesBulkKernel.h"

#include <immintrin.h>

namespace cadrelo {

namespace {

// Supplies the shared bitsliced template with 256-bit operations, four 64-bit lanes to a vector,
// and wraps the resulting instantiation in one plain function.
struct Avx2Ops {
    using V = __m256i;
    static constexpr std::size_t Lanes = 4;
    // Selects the two-input-gate S-box circuits and the XOR-based exchange, so no Tern is needed
    // here.
    static constexpr bool Ternary = false;

    static V Load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const V*>(p));
    }
    static void Store(std::uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V Splat(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    static V Key(const std::uint64_t* mask) { return Splat(*mask); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    // The intrinsic complements its first operand, hence the swap: a = 1100, b = 1010 gives 0100.
    static V AndNot(V a, V b) { return _mm256_andnot_si256(b, a); }
    static V Not(V a) { return _mm256_xor_si256(a, _mm256_set1_epi32(-1)); }
    // Bits never cross between 64-bit lanes, which the per-lane transposition relies on.
    template <int J> static V Shl(V a) { return _mm256_slli_epi64(a, J); }
    template <int J> static V Shr(V a) { return _mm256_srli_epi64(a, J); }
};

} // namespace

// A group is 64 vectors of 32 bytes, 2048 bytes in each buffer; zero groups touches neither.
void DESBulkAvx2(const TDESBulkKeys& keys, const std::uint8_t* in, std::uint8_t* out,
                 std::size_t groups) {
    DESBulkGroups<Avx2Ops>(keys, in, out, groups);
}

} // namespace cadrelo
