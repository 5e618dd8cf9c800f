#include "platform/Stream.h"

#include "platform/Exception.h"
#include "platform/host/HostFiles.h"
#include "platform/win32/WideNames.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <utility>
#include <windows.h>

namespace cadrelo {

namespace {

// The errno value for the failure just met: a folder cannot be opened as a file, and says so as
// on Linux.
int OpenFailure(const std::string& path) {
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(SystemName(path).c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EISDIR;
    return ErrnoOf(error);
}

// Others may read too, but nobody may write, rename or delete the file while it is open.
int OpenRead(const std::string& fileName) {
    HANDLE handle = ::CreateFileW(SystemName(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        RaiseOpenError(fileName, OpenFailure(fileName));
    int fd = Adopt(handle, _O_RDONLY);
    if (fd < 0)
        RaiseOpenError(fileName, errno);
    return fd;
}

} // namespace

int OpenStreamFile(const std::string& fileName, TFileMode) {
    return OpenRead(fileName);
}

std::int64_t ReadSome(int handle, void* buffer, std::int64_t count) {
    return ::_read(handle, buffer, static_cast<unsigned>(count));
}

std::int64_t WriteSome(int handle, const void* buffer, std::int64_t count) {
    return ::_write(handle, buffer, static_cast<unsigned>(count));
}

std::int64_t SeekHandle(int handle, std::int64_t offset, int whence) {
    return ::_lseeki64(handle, offset, whence);
}

std::int64_t HandleSize(int handle) {
    const std::int64_t size = ::_filelengthi64(handle);
    return size < 0 ? 0 : size;
}

// Closing also ends what the share mode denied to others.
bool CloseFileHandle(int handle) {
    return ::_close(handle) == 0;
}

bool FlushHandle(int handle) {
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(handle))) ||
           FailWithLastError() == 0;
}

// Only a file on a disk is read: a device (CON, NUL, COM1) or a pipe could wait for ever, and a
// folder has no text. Others may read the file meanwhile, but not write it.
int OpenTextFile(const std::string& path, std::uint64_t& size) {
    HANDLE handle = ::CreateFileW(SystemName(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        RaiseOpenError(path, OpenFailure(path));
    const DWORD type = ::GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        RaiseOpenError(path, type == FILE_TYPE_PIPE ? "Is a named pipe, not a file"
                                                    : "Is a device, not a file");
    }
    LARGE_INTEGER length{};
    size = ::GetFileSizeEx(handle, &length) ? static_cast<std::uint64_t>(length.QuadPart) : 0;
    int fd = Adopt(handle, _O_RDONLY);
    if (fd < 0)
        RaiseOpenError(path, errno);
    return fd;
}

bool StandardInputWithin(int milliseconds) {
    // Only a pipe can keep a reader waiting for bytes that have not come yet; a pipe whose
    // writer has gone fails the look, and its end is then there to read.
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr || ::GetFileType(input) != FILE_TYPE_PIPE)
        return true;
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    for (;;) {
        DWORD available = 0;
        if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) || available > 0)
            return true;
        if (::GetTickCount64() >= deadline)
            return false;
        ::Sleep(10);
    }
}

} // namespace cadrelo
