#pragma once

#include <array>
#include <cstdint>

namespace cadrelo {

// DES (FIPS 46-3) on single 8-byte blocks. Bit 1 of the standard's key or block is the most
// significant bit of byte 0; bytes 0-3 of a block are its left half.

using TKey64 = std::array<std::uint8_t, 8>;
using TDESBlock = std::array<std::uint8_t, 8>;

// A prepared key schedule for one direction.
struct TDESContext {
    std::uint32_t RoundKeys[32]; // two words per round, in the order of use
    bool ForEncryption;          // stored, never read by EncryptDES
};

// Where the six key bits that meet S-box `box` + 1 (box from 0) stand among a round's two words:
// bits `Shift` to `Shift` + 5 of the round's word `Word`, the first key bit the highest. Groups 1,
// 3, 5, 7 fill the first word from its top byte down and groups 2, 4, 6, 8 the second, so that a
// round picks each S-box input out of one byte.
struct TRoundKeyGroupPlace {
    int Word;
    int Shift;
};
constexpr TRoundKeyGroupPlace RoundKeyGroupPlace(int box) {
    return {box % 2, 24 - 8 * (box / 2)};
}

// Fills the whole context from the key for one direction. The lowest bit of every key byte (the
// parity bit) is never read.
void InitEncryptDES(const TKey64& key, TDESContext& context, bool encrypt);

// Transforms the block in place with the context's round keys in the order the context holds them:
// that order alone decides whether it encrypts or decrypts.
void EncryptDES(const TDESContext& context, TDESBlock& block);

} // namespace cadrelo
