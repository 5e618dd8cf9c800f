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

// Fills the whole context from the key for one direction. The lowest bit of every key byte (the
// parity bit) is never read.
void InitEncryptDES(const TKey64& key, TDESContext& context, bool encrypt);

// Transforms the block in place with the context's round keys in the order the context holds them:
// that order alone decides whether it encrypts or decrypts.
void EncryptDES(const TDESContext& context, TDESBlock& block);

} // namespace cadrelo
