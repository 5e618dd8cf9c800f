#include "platform/Folder.h"

#include "platform/Exception.h"
#include "platform/host/HostFiles.h"

#include <cerrno>

namespace cadrelo {

std::string ReadRegularFile(const std::string& path) {
    std::uint64_t size = 0;
    const int handle = OpenTextFile(path, size);
    std::string bytes;
    // The size is a hint: the file may still grow or shrink while it is read.
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2);
        const std::int64_t n =
            ReadSome(handle, bytes.data() + have, static_cast<std::int64_t>(bytes.size() - have));
        if (n < 0) {
            const int err = errno;
            CloseFileHandle(handle);
            RaiseReadError(path, err);
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    CloseFileHandle(handle);
    bytes.resize(have);
    return bytes;
}

} // namespace cadrelo
