#include "platform/FileKind.h"

#include "platform/Exception.h"
#include "platform/win32/WideNames.h"
#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <windows.h>

namespace cadrelo {

// Anything under the name counts: a file, a folder, whoever holds it open.
bool NameIsTaken(const std::string& path) {
    return ::GetFileAttributesW(SystemName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The attributes of a link are its own: a dangling one is seen.
bool NameExists(const std::string& path) {
    return ::GetFileAttributesW(SystemName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A link here is a reparse point.
bool IsRegularFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(SystemName(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

namespace {

// The volume and file number of what `path` names, without denying anything to others.
bool Identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE handle = ::CreateFileW(SystemName(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    return known;
}

} // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return Identify(a, first) && Identify(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

std::error_code FolderProblem(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(SystemName(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return SystemCode(ErrnoOf(::GetLastError()));
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? std::error_code() : SystemCode(ENOTDIR);
}

// Only a file on a disk tells its size: a device (CON, NUL) or a pipe does not.
bool HasKnownSize(const std::string& path) {
    HANDLE handle = ::CreateFileW(SystemName(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = ::GetFileType(handle) == FILE_TYPE_DISK &&
                         ::GetFileInformationByHandle(handle, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    ::CloseHandle(handle);
    return regular;
}

} // namespace cadrelo
