/*
 * Lists a folder and reads, removes or renames single files through the wide Win32 calls. Reading
 * and removing first ask FileStatus with TLinks::Keep, so a link is judged as itself and not as
 * its target. A kind other than regular is reported by the return value, while a failed find,
 * delete or move throws with an errno-style code.
 */
#include "platform/Folder.h"

#include "platform/Exception.h"
#include "platform/FileStatus.h"
#include "platform/win32/WideNames.h"
#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <windows.h>

namespace cadrelo {

void ForEachFolderEntry(const std::string& folder,
                        const std::function<void(const std::string& name)>& visit) {
    std::string pattern = folder.empty() ? "." : folder;
    const char last = pattern.back();
    // After a colon no separator is added: "C:" becomes "C:*", the current folder of that drive,
    // where "C:\*" would list its root.
    if (last != '\\' && last != '/' && last != ':')
        pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW(SystemName(pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        RaiseOpenError(folder.empty() ? "." : folder, ErrnoOf(::GetLastError()));
    // `visit` may throw, which ends the listing; the search handle is closed before the exception
    // goes on.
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

// `bytes` is left as it was unless the returned kind is Regular.
TFileKind ReadFileAsItself(const std::string& path, std::string& bytes) {
    const TFileKind kind = FileStatus(path, TLinks::Keep).Kind;
    if (kind == TFileKind::Regular)
        bytes = ReadRegularFile(path);
    return kind;
}

// False also covers a missing name.
bool RemoveRegularFile(const std::string& path) {
    if (FileStatus(path, TLinks::Keep).Kind != TFileKind::Regular)
        return false;
    if (!::DeleteFileW(SystemName(path).c_str()))
        throw EFileError("Cannot remove file " + path, SystemCode(ErrnoOf(::GetLastError())));
    return true;
}

void RenameToFreeName(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING a name taken by another file is refused; a name that is
    // `from` in another letter case is `from` itself, and takes the new spelling.
    if (!::MoveFileExW(SystemName(from).c_str(), SystemName(to).c_str(), MOVEFILE_WRITE_THROUGH))
        throw EFileError("Cannot rename file " + from + " to " + to,
                         SystemCode(ErrnoOf(::GetLastError())));
}

} // namespace cadrelo
