#pragma once

#include <string_view>

namespace cadrelo {

// Blanks and tabs, as a settings line or a spreadsheet's field is written with them around its
// text (not the list line's whitespace, which is any byte of code 32 or less).
inline bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// `text` without the blanks and tabs at both of its ends.
inline std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlankOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlankOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace cadrelo
