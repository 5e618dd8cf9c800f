#pragma once

#include <string_view>

namespace cadrelo {

// Whether two folders' names, "\" their only separator, are one name as the host's file system
// compares names: on Windows letters in any case, by the system's own upper-case table, as the
// file system does; elsewhere, where only Windows' PATH values are compared, ASCII letters alone.
// In posix/FolderNames.cpp or win32/FolderNames.cpp.
bool SameFolderName(std::u16string_view a, std::u16string_view b);

} // namespace cadrelo
