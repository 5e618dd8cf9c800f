#include "platform/Stream.h"

#include "platform/Exception.h"
#include "platform/host/HostFiles.h"
#include "platform/posix/PosixFiles.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cadrelo {

bool TryLock(int handle, int operation) {
    if (RetryOnInterrupt([&] { return ::flock(handle, operation | LOCK_NB); }) == 0)
        return true;
    return errno != EWOULDBLOCK;
}

namespace {

int OpenRead(const std::string& fileName) {
    int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        RaiseOpenError(fileName, errno);
    struct stat status;
    int err = 0;
    if (::fstat(handle, &status) != 0)
        err = errno;
    else if (S_ISDIR(status.st_mode))
        err = EISDIR;
    else if (!TryLock(handle, LOCK_SH))
        err = errno;
    if (err != 0) {
        ::close(handle);
        RaiseOpenError(fileName, err);
    }
    return handle;
}

// Why a file of this type is not read: reading a pipe or a device could wait for ever, and a
// folder has no text.
std::string NotAFileReason(mode_t mode) {
    if (S_ISDIR(mode))
        return SystemReason(EISDIR);
    if (S_ISFIFO(mode))
        return "Is a named pipe, not a file";
    if (S_ISSOCK(mode))
        return "Is a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "Is a device, not a file";
    return "Is not a regular file";
}

} // namespace

int OpenStreamFile(const std::string& fileName, TFileMode) {
    return OpenRead(fileName);
}

std::int64_t ReadSome(int handle, void* buffer, std::int64_t count) {
    return RetryOnInterrupt(
        [&] { return ::read(handle, buffer, static_cast<std::size_t>(count)); });
}

std::int64_t WriteSome(int handle, const void* buffer, std::int64_t count) {
    return RetryOnInterrupt(
        [&] { return ::write(handle, buffer, static_cast<std::size_t>(count)); });
}

std::int64_t SeekHandle(int handle, std::int64_t offset, int whence) {
    return ::lseek(handle, offset, whence);
}

std::int64_t HandleSize(int handle) {
    struct stat status;
    return ::fstat(handle, &status) == 0 ? status.st_size : 0;
}

// Closing also releases the lock. An interrupted close is not retried: the handle is gone.
bool CloseFileHandle(int handle) {
    return ::close(handle) == 0;
}

bool FlushHandle(int handle) {
    return ::fsync(handle) == 0;
}

// The type is looked at before the open and again on the handle, whose size is the one given, and
// the open never waits, so a pipe put in place between the two looks is refused too.
int OpenTextFile(const std::string& path, std::uint64_t& size) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        RaiseOpenError(path, errno);
    if (!S_ISREG(st.st_mode))
        RaiseOpenError(path, NotAFileReason(st.st_mode));
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        RaiseOpenError(path, errno);
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        RaiseOpenError(path, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        RaiseOpenError(path, NotAFileReason(st.st_mode));
    }
    size = static_cast<std::uint64_t>(st.st_size);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool StandardInputWithin(int milliseconds) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = RetryOnInterrupt([&] { return ::poll(&input, 1, milliseconds); });
    // An error or a hang-up is something to read too: the read that follows tells which.
    return ready != 0;
}

} // namespace cadrelo
