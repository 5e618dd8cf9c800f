#include "platform/FileStatus.h"

#include "platform/Exception.h"
#include "platform/win32/WideNames.h"
#include "platform/win32/Win32Error.h"

#include <windows.h>

namespace cadrelo {

namespace {

// What the attributes alone say, when the name cannot be opened: a link here is a reparse point.
TFileKind KindOf(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return TFileKind::Link;
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0)
        return TFileKind::Special;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TFileKind::Folder : TFileKind::Regular;
}

} // namespace

// Opened with no access at all, which denies nothing to others and is refused by no share mode:
// only a handle tells a device (CON, NUL) or a pipe from a file, and the file's index. A name that
// cannot be opened so is told by its attributes.
TFileStatus FileStatus(const std::string& path, TLinks links) {
    const std::wstring name = SystemName(path);
    TFileStatus status;
    HANDLE handle = ::CreateFileW(
        name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (links == TLinks::Keep ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = ::GetLastError();
            status.Kind = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                              ? TFileKind::Missing
                              : TFileKind::Unknown;
            status.Problem = SystemCode(ErrnoOf(error));
            return status;
        }
        status.Kind = KindOf(attributes);
        status.Readable = true;
        return status;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD type = ::GetFileType(handle);
    const bool known = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (type != FILE_TYPE_DISK) {
        status.Kind = TFileKind::Special;
        return status;
    }
    status.Kind = known ? KindOf(info.dwFileAttributes) : TFileKind::Regular;
    status.Readable = true;
    if (known)
        status.Id = TFileId{info.dwVolumeSerialNumber,
                            std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    return status;
}

} // namespace cadrelo
