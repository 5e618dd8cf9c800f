#include "platform/host/FolderNames.h"

#include <climits>
#include <windows.h>

namespace cadrelo {

bool SameFolderName(std::u16string_view a, std::u16string_view b) {
    if (a.size() > INT_MAX || b.size() > INT_MAX)
        return false;
    // Ordinal, in any case: the comparison Windows documents for the names of files.
    return ::CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()),
                                  static_cast<int>(a.size()),
                                  reinterpret_cast<const wchar_t*>(b.data()),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace cadrelo
