#pragma once

#include "cipher/RunKey.h"

#include <string>

namespace cadrelo {

// The key text of a key written in a file or in the environment, as the window takes the same
// characters typed in its key field: one byte per character, its Latin-1 code. UTF-8 text is
// decoded to those codes; text that is not valid UTF-8 is taken byte for byte, as it stands. A
// character beyond Latin-1 has no such code: an exception whose message names `source` (for
// example "key file keys.txt") and never the key.
std::string KeyCodesFromText(const std::string& text, const std::string& source);

} // namespace cadrelo
