#pragma once

// OpenSSL's DES: the independent oracle of the tests, for blocks, buffers and the file format.

#include "cipher/LbCipher.h"

// OpenSSL 3 marks its single-block DES interface deprecated; it is the oracle all the same.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/des.h>

#include <cstring>
#include <string>

namespace cadrelo {

// One block through OpenSSL's DES. The key is used as it stands, parity and weak keys alike.
inline TDESBlock OpenSslDES(const TKey64& key, const TDESBlock& block, bool encrypt) {
    DES_cblock keyBlock;
    std::memcpy(keyBlock, key.data(), 8);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&keyBlock, &schedule);
    DES_cblock in;
    DES_cblock out;
    std::memcpy(in, block.data(), 8);
    DES_ecb_encrypt(&in, &out, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    TDESBlock result;
    std::memcpy(result.data(), out, 8);
    return result;
}

// Each whole block of `bytes` (a std::string or a byte vector) through OpenSSL's DES-ECB; a
// partial block at the end is left as it is.
template <class TBytes>
TBytes OpenSslEcb(const TKey64& key, TBytes bytes, bool encrypt) {
    DES_cblock keyBlock;
    std::memcpy(keyBlock, key.data(), 8);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&keyBlock, &schedule);
    for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
        auto* block = reinterpret_cast<DES_cblock*>(bytes.data() + i);
        DES_ecb_encrypt(block, block, &schedule, encrypt ? DES_ENCRYPT : DES_DECRYPT);
    }
    return bytes;
}

// The encrypted file format built with OpenSSL: each whole block of `plain` encrypted on its own,
// then the length block (the remaining bytes, zeros, and their count in byte 7).
inline std::string OpenSslEncryptFormat(const TKey64& key, const std::string& plain) {
    std::string out;
    const std::size_t whole = plain.size() / 8 * 8;
    TDESBlock block;
    for (std::size_t i = 0; i < whole; i += 8) {
        std::memcpy(block.data(), plain.data() + i, 8);
        block = OpenSslDES(key, block, true);
        out.append(reinterpret_cast<const char*>(block.data()), 8);
    }
    block.fill(0);
    std::memcpy(block.data(), plain.data() + whole, plain.size() - whole);
    block[7] = static_cast<std::uint8_t>(plain.size() - whole);
    block = OpenSslDES(key, block, true);
    out.append(reinterpret_cast<const char*>(block.data()), 8);
    return out;
}

} // namespace cadrelo
