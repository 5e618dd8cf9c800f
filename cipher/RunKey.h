#pragma once

#include "cipher/LbCipher.h"

#include <string>
#include <string_view>

namespace cadrelo {

// The DES key of a key text: its first 8 bytes (character codes); a shorter text is completed by
// zero bytes.
TKey64 KeyFromText(const std::string& keyText);

// An empty key is refused wherever a key comes from (a key file, the environment, the settings, the
// window's field): its eight zero bytes are no one's key. Raises an Exception with `message` when
// `keyText` is empty.
void RequireKey(std::string_view keyText, const std::string& message);

// One key for a whole command, made once from its text: the schedules for encrypting and for
// decrypting, wiped with the key's bytes when it goes. Never copied, so that no schedule is left
// behind unwiped.
class TRunKey {
public:
    // Refuses an empty key text (RequireKey).
    explicit TRunKey(const std::string& keyText);
    ~TRunKey();
    TRunKey(const TRunKey&) = delete;
    TRunKey& operator=(const TRunKey&) = delete;

    const TDESContext& Encryption() const { return FEncryption; }
    const TDESContext& Decryption() const { return FDecryption; }
    // Whether the two keys are one for the phones: only the first 8 bytes of a key text count.
    bool SameKey(const TRunKey& other) const { return FKey == other.FKey; }

private:
    TKey64 FKey;
    TDESContext FEncryption, FDecryption;
};

} // namespace cadrelo
