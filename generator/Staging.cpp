#include "generator/Staging.h"

#include "cipher/LbDesBulk.h"

namespace cadrelo {

void PadStagedText(std::string& text) {
    const std::size_t r = text.size() % 8;
    if (r == 0)
        return;
    text.append(r == 7 ? 7 : 6 - r, ' ');
    text += "\r\n";
}

bool EndsPadded(std::string_view text, std::size_t pad) {
    const std::size_t size = text.size() - pad;
    std::string tail(size % 8, '\0');
    PadStagedText(tail);
    return text.substr(size) == std::string_view(tail).substr(size % 8);
}

std::string StageAndEncrypt(std::string text, const TRunKey& key) {
    return StageAndEncrypt(std::move(text), key.Encryption());
}

void StageText(std::string& text) {
    PadStagedText(text);
    text.append(8, '\0');
}

// The whole is encrypted in place, block by block as the file format does, so no plain copy is
// left.
std::string StageAndEncrypt(std::string text, const TDESContext& context) {
    StageText(text);
    auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
    EncryptDESBlocks(context, bytes, bytes, text.size() / 8);
    return text;
}

} // namespace cadrelo
