/*
 * Splits and joins paths as text alone, without asking the file system. FolderOf keeps the closing
 * separator, so JoinPath can put a name after its result without adding another.
 */
#include "platform/Paths.h"

namespace cadrelo {

namespace {

bool IsDriveAlone(const std::string& path, TPathStyle style) {
    return style == TPathStyle::Windows && path.size() == 2 && path[1] == ':';
}

} // namespace

bool IsFolderSeparator(char c, TPathStyle style) {
    return c == '/' || (style == TPathStyle::Windows && c == '\\');
}

char FolderSeparator(TPathStyle style) {
    return style == TPathStyle::Windows ? '\\' : '/';
}

std::string FolderOf(const std::string& path, TPathStyle style) {
    // One past the last separator seen: "a/b/c" gives "a/b/", and "c" gives an empty folder.
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (IsFolderSeparator(path[i], style))
            end = i + 1;
    // "C:name" is a name in the current folder of drive C.
    if (end == 0 && style == TPathStyle::Windows && path.size() >= 2 && path[1] == ':')
        end = 2;
    return path.substr(0, end);
}

std::string JoinPath(const std::string& folder, const std::string& name, TPathStyle style) {
    // A separator after "C:" would name the drive's root instead of its current folder.
    if (folder.empty() || IsFolderSeparator(folder.back(), style) || IsDriveAlone(folder, style))
        return folder + name;
    return folder + FolderSeparator(style) + name;
}

} // namespace cadrelo
