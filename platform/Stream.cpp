/*
 * Implements one stream over a file descriptor and one over a buffer in memory. File reads and
 * writes repeat host requests until the count is met and raise failures under the file's name,
 * while seeks hand their result back to the caller. The memory stream has a single position,
 * shared by reading and writing.
 */
#include "platform/Stream.h"

#include "platform/Exception.h"
#include "platform/host/HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace cadrelo {

namespace {

// Requests to the system are split so that each count fits its return type.
constexpr std::int64_t LargestRequest = std::int64_t{1} << 30;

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
    // A short count is raised as a full device. A negative count raises too, since both streams
    // here then write nothing and return 0.
    if (Write(buffer, count) != count)
        RaiseWriteError(Name(), ENOSPC);
}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode)
    : FFileName(fileName), FHandle(OpenStreamFile(fileName, mode)) {}

TFileStream::TFileStream(std::string fileName, int handle)
    : FFileName(std::move(fileName)), FHandle(handle) {}

// Closing also ends what the file was kept from others by (a lock, a share mode).
TFileStream::~TFileStream() {
    if (FHandle >= 0)
        CloseFileHandle(FHandle);
}

int TFileStream::ReleaseHandle() {
    // The -1 left behind keeps the destructor from closing the descriptor, which is now the
    // caller's to close.
    return std::exchange(FHandle, -1);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    auto* bytes = static_cast<char*>(buffer);
    std::int64_t done = 0;
    // One request may give fewer bytes than asked, as a pipe does, so only a request that gives 0
    // ends the loop early.
    while (done < count) {
        const std::int64_t n =
            ReadSome(FHandle, bytes + done, std::min(count - done, LargestRequest));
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
        const std::int64_t n =
            WriteSome(FHandle, bytes + done, std::min(count - done, LargestRequest));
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
    return SeekHandle(FHandle, offset, Whence(origin));
}

std::int64_t TFileStream::Size() const {
    return HandleSize(FHandle);
}

std::int64_t TFileStream::Position() const {
    return SeekHandle(FHandle, 0, SEEK_CUR);
}

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    // Seek may leave the position past the end; the difference is then negative, and reading gives
    // 0 bytes.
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
    // Writing past the end fills the gap with zeros: with 5 bytes held and position 8, writing 4
    // makes 12, and bytes 5 to 7 are zero.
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
    // A target before the start leaves the position where it was; one past the end is accepted.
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
    // A string moved from has no promised content, so it is emptied before the stream is used
    // again.
    Clear();
    return bytes;
}

} // namespace cadrelo
