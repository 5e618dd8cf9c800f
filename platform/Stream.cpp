#include "platform/Stream.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace cadrelo {

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    if (Write(buffer, count) != count)
        RaiseWriteError(Name(), ENOSPC);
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
