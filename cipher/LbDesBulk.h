#pragma once

#include "cipher/LbCipher.h"

#include <cstddef>
#include <cstdint>

namespace cadrelo {

// DES-ECB over many blocks at once: the same bytes as EncryptDES on each 8-byte block in turn,
// with the context's round keys in the order the context holds them (so the context alone decides
// the direction). Whole groups of blocks go through a bitsliced kernel, the widest that the
// processor has, chosen once at run time. `in` and `out` hold 8 * blockCount bytes each; they may
// be the same buffer but must not overlap otherwise.
void EncryptDESBlocks(const TDESContext& context, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t blockCount);

// The kernels, so that tests and benchmarks can run each one that the processor has.
enum class TDESBulkKernel { Portable, Avx2, Avx512 };

bool DESBulkKernelAvailable(TDESBulkKernel kernel);

// The kernel that EncryptDESBlocks uses.
TDESBulkKernel DESBulkKernelChosen();

// As EncryptDESBlocks, with whole groups and tails in the given kernel alone. A kernel that the
// processor lacks is replaced by the portable one.
void EncryptDESBlocksWith(TDESBulkKernel kernel, const TDESContext& context, const std::uint8_t* in,
                          std::uint8_t* out, std::size_t blockCount);

} // namespace cadrelo
