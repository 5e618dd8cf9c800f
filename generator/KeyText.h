#pragma once

#include "cipher/LbCipher.h"

#include <string>

namespace cadrelo {

// The DES key of a key text: its first 8 bytes (character codes); a shorter text is completed by
// zero bytes.
TKey64 KeyFromText(const std::string& keyText);

} // namespace cadrelo
