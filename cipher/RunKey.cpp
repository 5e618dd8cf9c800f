/*
 * Turns a key text into a DES key and its two schedules, refusing empty text first, and wipes all
 * three on destruction.
 */
#include "cipher/RunKey.h"

#include "platform/Exception.h"
#include "platform/Secrets.h"

#include <algorithm>

namespace cadrelo {

TKey64 KeyFromText(const std::string& keyText) {
    // Zero-filled first, so "abc" leaves bytes 3 to 7 zero.
    TKey64 key{};
    std::copy_n(keyText.begin(), std::min(keyText.size(), key.size()), key.begin());
    return key;
}

void RequireKey(std::string_view keyText, const std::string& message) {
    if (keyText.empty())
        throw Exception(message);
}

TRunKey::TRunKey(const std::string& keyText) {
    // A throwing constructor never runs the destructor's wipes, so this precedes storing key
    // bytes.
    RequireKey(keyText, "The encryption key is empty");
    FKey = KeyFromText(keyText);
    InitEncryptDES(FKey, FEncryption, true);
    InitEncryptDES(FKey, FDecryption, false);
}

TRunKey::~TRunKey() {
    WipeMemory(FKey.data(), FKey.size());
    WipeMemory(&FEncryption, sizeof FEncryption);
    WipeMemory(&FDecryption, sizeof FDecryption);
}

} // namespace cadrelo
