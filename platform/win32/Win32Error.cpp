/*
 * Translates Win32 failures into errno values and hands Win32 handles over to C runtime
 * descriptors. The failure helpers share one table, searched by ErrnoOf.
 */
#include "platform/win32/Win32Error.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>

namespace cadrelo {

namespace {

struct TErrorMapping {
    DWORD Error;
    int Errno;
};

// The Win32 errors the file primitives meet, with the errno value that says the same; any other
// is an input/output error.
constexpr TErrorMapping ErrorMappings[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_INVALID_NAME, EINVAL},
    {ERROR_BAD_PATHNAME, EINVAL},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EACCES},
    {ERROR_CURRENT_DIRECTORY, EACCES},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
};

} // namespace

// Searches the table in order: ERROR_SHARING_VIOLATION gives EACCES, while a code that is not
// listed falls through to EIO.
int ErrnoOf(DWORD error) {
    for (const auto& mapping : ErrorMappings)
        if (mapping.Error == error)
            return mapping.Errno;
    return EIO;
}

// Call it straight after the failed function, since another Win32 call in between may replace the
// last error.
int FailWithLastError() {
    errno = ErrnoOf(::GetLastError());
    return -1;
}

// Ownership of the handle passes in either case, so the caller must not close it: on success
// closing the descriptor closes it, on failure it is closed here.
int Adopt(HANDLE handle, int flags) {
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(handle);
        // Set after CloseHandle, so the caller finds this value whatever the cleanup did.
        errno = EMFILE;
    }
    return fd;
}

} // namespace cadrelo
