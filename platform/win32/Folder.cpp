#include "platform/Folder.h"

#include "platform/Exception.h"
#include "platform/win32/WideNames.h"
#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <windows.h>

namespace cadrelo {

namespace {

// What the attributes of a name say; a link here is a reparse point.
TEntryKind KindOf(DWORD attributes) {
    if ((attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0)
        return TEntryKind::Other;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TEntryKind::Folder : TEntryKind::Regular;
}

} // namespace

TEntryKind EntryKind(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(SystemName(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TEntryKind::Missing
                                                                              : TEntryKind::Other;
    }
    return KindOf(attributes);
}

void ForEachFolderEntry(const std::string& folder,
                        const std::function<void(const std::string& name)>& visit) {
    std::string pattern = folder.empty() ? "." : folder;
    const char last = pattern.back();
    if (last != '\\' && last != '/' && last != ':')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(SystemName(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        RaiseOpenError(folder.empty() ? "." : folder, ErrnoOf(::GetLastError()));
    try {
        do {
            if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0)
                visit(Utf8FromWide(found.cFileName));
        } while (::FindNextFileW(search, &found));
    } catch (...) {
        ::FindClose(search);
        throw;
    }
    ::FindClose(search);
}

bool RemoveRegularFile(const std::string& path) {
    if (EntryKind(path) != TEntryKind::Regular)
        return false;
    if (!::DeleteFileW(SystemName(path).c_str()))
        throw EFileError("Cannot remove file " + path, SystemCode(ErrnoOf(::GetLastError())));
    return true;
}

} // namespace cadrelo
