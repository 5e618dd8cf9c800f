#pragma once

#include "cipher/RunKey.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cadrelo {

// Pads a phone's text to whole 8-byte blocks with blanks and a final CR LF. With r the length
// mod 8: nothing when r is 0; 6 - r blanks and CR LF when r is 1 to 6; 7 blanks and CR LF when r is
// 7, so the padding runs through a whole further block.
void PadStagedText(std::string& text);

// Whether the last `pad` bytes of `text` are what PadStagedText puts after the rest.
bool EndsPadded(std::string_view text, std::size_t pad);

// The padded text followed by its length block, which counts no remaining bytes: eight zero bytes.
// What is encrypted, block by block, into a phone's file.
void StageText(std::string& text);

// The encrypted bytes of a phone's text: the padded text in DES-ECB blocks, followed by the length
// block (eight zero bytes, encrypted). All in memory: no plain copy of the text touches the disk.
std::string StageAndEncrypt(std::string text, const TRunKey& key);
// The same with the key's schedule for encryption, prepared once for a whole run.
std::string StageAndEncrypt(std::string text, const TDESContext& context);

} // namespace cadrelo
