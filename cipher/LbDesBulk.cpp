/*
 * Runs DES-ECB over many blocks at once: a context's packed round keys are spread into 64-bit
 * masks, one per key bit, and a kernel picked at run time transforms whole groups of blocks with
 * them. Both public entry points only settle the kernel and meet in Transform, which splits the
 * input into whole groups and a tail. The masks keep the context's round order, so the direction
 * is settled when the context is prepared.
 */
#include "cipher/LbDesBulk.h"

#include "cipher/LbDesBulkKernel.h"
#include "platform/Secrets.h"

#include <cstring>

namespace cadrelo {

namespace {

// Run's last argument counts groups of Width blocks, not single blocks.
struct TKernel {
    void (*Run)(const TDESBulkKeys&, const std::uint8_t*, std::uint8_t*, std::size_t);
    std::size_t Width;
};

// Each kernel does one whole group in about the time that EncryptDES takes for two dozen blocks: a
// tail of at least this many blocks is padded to a whole group, a shorter one goes block by block.
constexpr std::size_t PadFrom = 24;

// A kernel that the build leaves out falls to the default and becomes the portable one.
TKernel KernelOf(TDESBulkKernel kernel) {
    switch (kernel) {
#if defined(CADRELO_DES_BULK_X86)
    case TDESBulkKernel::Avx512:
        return {DESBulkAvx512, DESBulkAvx512Width};
    case TDESBulkKernel::Avx2:
        return {DESBulkAvx2, DESBulkAvx2Width};
#endif
    default:
        return {DESBulkPortable, DESBulkPortableWidth};
    }
}

// The six masks of each 6-bit key group, its first bit (the highest) first. Derived from the
// numbers 0 to 63 alone.
struct TGroupMasks {
    std::uint64_t Of[64][6];
};
constexpr TGroupMasks MakeGroupMasks() {
    TGroupMasks masks{};
    // Unsigned 0 - 1 wraps to all ones, so a set key bit fills its mask: group 33 (100001) gives
    // ones in masks 0 and 5 and zeros between.
    for (int group = 0; group < 64; ++group)
        for (int bit = 0; bit < 6; ++bit)
            masks.Of[group][bit] = 0 - std::uint64_t((group >> (5 - bit)) & 1);
    return masks;
}
constexpr TGroupMasks GroupMasks = MakeGroupMasks();
static_assert(GroupMasks.Of[32][0] == ~std::uint64_t{0} && GroupMasks.Of[32][1] == 0 &&
                  GroupMasks.Of[1][5] == ~std::uint64_t{0},
              "key masks made wrongly");

// Spreads each round's key groups, found where the key schedule packed them, into masks.
void UnpackKeys(const TDESContext& context, TDESBulkKeys& keys) {
    for (int round = 0; round < 16; ++round) {
        for (int box = 0; box < 8; ++box) {
            // For box 5, Word is 1 and Shift is 8: bits 8 to 13 of the round's second word become
            // masks 30 to 35.
            const TRoundKeyGroupPlace place = RoundKeyGroupPlace(box);
            const std::uint32_t group =
                (context.RoundKeys[2 * round + place.Word] >> place.Shift) & 63;
            std::memcpy(&keys.Mask[round][6 * box], GroupMasks.Of[group],
                        sizeof GroupMasks.Of[group]);
        }
    }
}

// Each block passes through a local copy, so `in` and `out` may be the same buffer.
void OneByOne(const TDESContext& context, const std::uint8_t* in, std::uint8_t* out,
              std::size_t blockCount) {
    TDESBlock block;
    for (; blockCount > 0; --blockCount, in += 8, out += 8) {
        std::memcpy(block.data(), in, 8);
        EncryptDES(context, block);
        std::memcpy(out, block.data(), 8);
    }
}

void Transform(const TKernel& kernel, const TDESContext& context, const std::uint8_t* in,
               std::uint8_t* out, std::size_t blockCount) {
    const std::size_t groups = blockCount / kernel.Width;
    const std::size_t rest = blockCount % kernel.Width;
    // Too few blocks to repay unpacking the keys. With a Width of 256, 20 blocks stop here; 30 go
    // on with no whole group, so Run must accept a count of 0.
    if (groups == 0 && rest < PadFrom) {
        OneByOne(context, in, out, blockCount);
        return;
    }
    TDESBulkKeys keys;
    // Declared after the keys, so it is destroyed before them on both return paths.
    TWipeGuard wipeKeys(keys);
    UnpackKeys(context, keys);
    kernel.Run(keys, in, out, groups);
    in += groups * kernel.Width * 8;
    out += groups * kernel.Width * 8;
    if (rest < PadFrom) {
        OneByOne(context, in, out, rest);
        return;
    }
    // Run reads and writes a whole group, which could pass the end of the caller's buffers, so the
    // tail is worked here. No kernel's Width may exceed DESBulkAvx512Width. ECB blocks don't
    // affect each other, so the zero padding leaves the tail's result unchanged and is not copied
    // out.
    alignas(64) std::uint8_t buffer[DESBulkAvx512Width * 8] = {};
    std::memcpy(buffer, in, rest * 8);
    kernel.Run(keys, buffer, buffer, 1);
    std::memcpy(out, buffer, rest * 8);
}

} // namespace

bool DESBulkKernelAvailable(TDESBulkKernel kernel) {
    switch (kernel) {
    case TDESBulkKernel::Portable:
        return true;
#if defined(CADRELO_DES_BULK_X86)
    case TDESBulkKernel::Avx2:
        return __builtin_cpu_supports("avx2");
    case TDESBulkKernel::Avx512:
        return __builtin_cpu_supports("avx512f");
#endif
    default:
        return false;
    }
}

TDESBulkKernel DESBulkKernelChosen() {
    // The processor is asked once, at the first call; later calls reuse the answer.
    static const TDESBulkKernel chosen =
        DESBulkKernelAvailable(TDESBulkKernel::Avx512) ? TDESBulkKernel::Avx512
        : DESBulkKernelAvailable(TDESBulkKernel::Avx2) ? TDESBulkKernel::Avx2
                                                       : TDESBulkKernel::Portable;
    return chosen;
}

void EncryptDESBlocks(const TDESContext& context, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t blockCount) {
    Transform(KernelOf(DESBulkKernelChosen()), context, in, out, blockCount);
}

void EncryptDESBlocksWith(TDESBulkKernel kernel, const TDESContext& context, const std::uint8_t* in,
                          std::uint8_t* out, std::size_t blockCount) {
    // Falls back silently, so a caller that must know which kernel ran has to ask
    // DESBulkKernelAvailable first, as the benchmark does.
    if (!DESBulkKernelAvailable(kernel))
        kernel = TDESBulkKernel::Portable;
    Transform(KernelOf(kernel), context, in, out, blockCount);
}

} // namespace cadrelo
