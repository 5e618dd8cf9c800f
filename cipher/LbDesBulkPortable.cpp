// The portable bitsliced DES kernel: 64 blocks at a time in plain 64-bit words.

#include "cipher/LbDesBulkKernel.h"

namespace cadrelo {

namespace {

struct PortableOps {
    using V = std::uint64_t;
    static constexpr std::size_t Lanes = 1;
    static constexpr bool Ternary = false;

    // Byte by byte, so that the word is little-endian on any host.
    static V Load(const std::uint8_t* p) {
        V v = 0;
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | p[i];
        return v;
    }
    static void Store(std::uint8_t* p, V v) {
        for (int i = 0; i < 8; ++i, v >>= 8)
            p[i] = static_cast<std::uint8_t>(v);
    }
    static V Splat(std::uint64_t v) { return v; }
    static V Key(const std::uint64_t* mask) { return *mask; }
    static V Xor(V a, V b) { return a ^ b; }
    static V And(V a, V b) { return a & b; }
    static V Or(V a, V b) { return a | b; }
    static V AndNot(V a, V b) { return a & ~b; }
    static V Not(V a) { return ~a; }
    template <int J> static V Shl(V a) { return a << J; }
    template <int J> static V Shr(V a) { return a >> J; }
};

} // namespace

void DESBulkPortable(const TDESBulkKeys& keys, const std::uint8_t* in, std::uint8_t* out,
                     std::size_t groups) {
    DESBulkGroups<PortableOps>(keys, in, out, groups);
}

} // namespace cadrelo
