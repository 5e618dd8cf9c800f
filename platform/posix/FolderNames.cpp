/*
 * Compares folder names by UTF-16 unit, ignoring case for ASCII letters only.
 */
#include "platform/host/FolderNames.h"

#include <algorithm>

namespace cadrelo {

bool SameFolderName(std::u16string_view a, std::u16string_view b) {
    const auto folded = [](char16_t c) {
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    };
    // The sizes are compared first: std::equal would read past a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](char16_t x, char16_t y) { return folded(x) == folded(y); });
}

} // namespace cadrelo
