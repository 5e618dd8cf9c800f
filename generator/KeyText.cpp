/*
 * Turns key text into single-byte codes in two steps: the whole text is decoded to code points,
 * then each is narrowed to a byte. A failed decode hands the input back unchanged, while a code
 * above 0xFF ends in an exception.
 */
#include "generator/KeyText.h"

#include "platform/Exception.h"
#include "platform/Secrets.h"

#include <algorithm>
#include <optional>

namespace cadrelo {

namespace {

// The code points of well-formed UTF-8 (shortest forms, no surrogates, at most U+10FFFF), or none.
std::optional<std::u32string> DecodeUtf8(const std::string& text) {
    std::u32string codes;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        if (length == 0 || i + length > text.size())
            return std::nullopt;
        // The mask keeps the lead byte's payload bits: for C3 A9, 0xC3 & 0x1F is 3, and the next
        // byte makes it 3 << 6 | 0x29 = 0xE9.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = code << 6 | (next & 0x3F);
        }
        // Indexed by sequence length; E0 80 80 decodes to 0, below 0x800, so it is refused as
        // overlong.
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        codes += code;
        i += length;
    }
    return codes;
}

} // namespace

std::string KeyCodesFromText(const std::string& text, const std::string& source) {
    std::optional<std::u32string> codes = DecodeUtf8(text);
    // One malformed sequence anywhere selects this path for the whole text: a lone byte E9 stays
    // E9.
    if (!codes)
        return text;
    std::string key;
    // One byte per code, so appending never reallocates and leaves a partial key behind.
    key.reserve(codes->size());
    bool latin1 = true;
    for (char32_t code : *codes) {
        latin1 = latin1 && code <= 0xFF;
        key += static_cast<char>(code);
    }
    // Done before the range check, so the throwing path wipes the codes too.
    WipeMemory(codes->data(), codes->size() * sizeof(char32_t));
    if (!latin1) {
        WipeText(key);
        throw Exception("The key in " + source +
                        " holds a character beyond Latin-1, which a phone's key cannot hold: "
                        "please choose another key");
    }
    return key;
}

} // namespace cadrelo
