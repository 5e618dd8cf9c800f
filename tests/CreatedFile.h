#pragma once

// A file created, or emptied, for writing through a TFileStream, as the tests write their inputs
// and try the stream's writing half. The program makes its files with TNewFile instead, which
// never shows a half-written file. Header-only.

#include "platform/Exception.h"
#include "platform/Stream.h"

#include <cerrno>
#include <string>
#ifdef _WIN32
#include "platform/FileStatus.h"
#include "platform/win32/WideNames.h"
#include "platform/win32/Win32Error.h"

#include <fcntl.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace cadrelo {

namespace testsupport {

class TCreatedFile : public TFileStream {
public:
    // Raises "Cannot create file %s" with the system's reason. A file that a TFileStream is
    // reading is refused whole, before it is emptied: its reader keeps writing out (Linux: a
    // shared flock against this exclusive one; Windows: a share mode).
    explicit TCreatedFile(const std::string& name) : TFileStream(name, Open(name)) {}

private:
#ifdef _WIN32
    static int Open(const std::string& name) {
        HANDLE handle = ::CreateFileW(SystemName(name).c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            // A folder cannot be opened as a file, and says so as on Linux.
            RaiseCreateError(name, error == ERROR_ACCESS_DENIED &&
                                           FileStatus(name).Kind == TFileKind::Folder
                                       ? EISDIR
                                       : ErrnoOf(error));
        }
        if (::GetFileType(handle) == FILE_TYPE_DISK && !::SetEndOfFile(handle)) {
            const int err = ErrnoOf(::GetLastError());
            ::CloseHandle(handle);
            RaiseCreateError(name, err);
        }
        const int fd = Adopt(handle, _O_WRONLY);
        if (fd < 0)
            RaiseCreateError(name, errno);
        return fd;
    }
#else
    static int Open(const std::string& name) {
        const int handle = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
        if (handle < 0)
            RaiseCreateError(name, errno);
        struct stat status;
        int err = 0;
        if (::fstat(handle, &status) != 0)
            err = errno;
        else if (S_ISREG(status.st_mode) && ::flock(handle, LOCK_EX | LOCK_NB) != 0)
            err = errno;
        else if (S_ISREG(status.st_mode) && ::ftruncate(handle, 0) != 0)
            err = errno;
        if (err != 0) {
            ::close(handle);
            RaiseCreateError(name, err);
        }
        return handle;
    }
#endif
};

} // namespace testsupport

} // namespace cadrelo
