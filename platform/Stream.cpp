#include "platform/Stream.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace cadrelo {

namespace {

// Requests to the system are split so that each count fits its return type.
constexpr std::int64_t LargestRequest = std::int64_t{1} << 30;

// Takes a flock without waiting. False, with errno set, only when another holder stands in the
// way; a file system without locks lets the file be used unlocked.
bool Lock(int handle, int operation) {
    while (::flock(handle, operation | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno != EWOULDBLOCK;
    }
    return true;
}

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
    else if (!Lock(handle, LOCK_SH))
        err = errno;
    if (err != 0) {
        ::close(handle);
        RaiseOpenError(fileName, err);
    }
    return handle;
}

// Opens without emptying, so that a file another stream is reading is refused whole, then empties.
int Create(const std::string& fileName) {
    int handle = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (handle < 0)
        RaiseCreateError(fileName, errno);
    struct stat status;
    int err = 0;
    if (::fstat(handle, &status) != 0)
        err = errno;
    else if (S_ISREG(status.st_mode) && (!Lock(handle, LOCK_EX) || ::ftruncate(handle, 0) != 0))
        err = errno;
    if (err != 0) {
        ::close(handle);
        RaiseCreateError(fileName, err);
    }
    return handle;
}

int Whence(TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::Beginning:
        return SEEK_SET;
    case TSeekOrigin::Current:
        return SEEK_CUR;
    case TSeekOrigin::End:
        break;
    }
    return SEEK_END;
}

} // namespace

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (Write(buffer, count) != count)
        RaiseWriteError(Name(), ENOSPC);
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode)
    : FFileName(fileName),
      FHandle(mode == TFileMode::OpenRead ? OpenRead(fileName) : Create(fileName)) {}

TFileStream::TFileStream(std::string fileName, int handle)
    : FFileName(std::move(fileName)), FHandle(handle) {}

// Closing also releases the lock.
TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

int TFileStream::ReleaseHandle() {
    return std::exchange(FHandle, -1);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    auto* bytes = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::read(FHandle, bytes + done,
                           static_cast<std::size_t>(std::min(count - done, LargestRequest)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseReadError(FFileName, errno);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(FHandle, bytes + done,
                            static_cast<std::size_t>(std::min(count - done, LargestRequest)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseWriteError(FFileName, errno);
        // A write that moves nothing is a full device.
        if (n == 0)
            RaiseWriteError(FFileName, ENOSPC);
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    return ::lseek(FHandle, offset, Whence(origin));
}

std::int64_t TFileStream::Size() const {
    struct stat status;
    return ::fstat(FHandle, &status) == 0 ? status.st_size : 0;
}

std::int64_t TFileStream::Position() const {
    return ::lseek(FHandle, 0, SEEK_CUR);
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    std::int64_t available = std::max<std::int64_t>(Size() - FPosition, 0);
    std::int64_t n = std::clamp<std::int64_t>(count, 0, available);
    if (n > 0)
        std::memcpy(buffer, FBytes.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    if (FPosition + count > Size())
        FBytes.resize(static_cast<std::size_t>(FPosition + count));
    std::memcpy(FBytes.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    std::int64_t base = origin == TSeekOrigin::Beginning ? 0
                        : origin == TSeekOrigin::Current ? FPosition
                                                         : Size();
    if (base + offset < 0)
        return -1;
    FPosition = base + offset;
    return FPosition;
}

void TMemoryStream::Clear() {
    FBytes.clear();
    FPosition = 0;
}

std::string TMemoryStream::TakeBytes() {
    std::string bytes = std::move(FBytes);
    Clear();
    return bytes;
}

} // namespace cadrelo
