#include "platform/Folder.h"

#include "platform/Exception.h"
#include "platform/posix/PosixFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cadrelo {

void ForEachFolderEntry(const std::string& folder,
                        const std::function<void(const std::string& name)>& visit) {
    const std::string name = folder.empty() ? "." : folder;
    DIR* entries = ::opendir(name.c_str());
    if (entries == nullptr)
        RaiseOpenError(name, errno);
    try {
        errno = 0;
        while (const dirent* entry = ::readdir(entries)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                visit(entry->d_name);
            errno = 0;
        }
        if (errno != 0)
            RaiseReadError(name, errno);
    } catch (...) {
        ::closedir(entries);
        throw;
    }
    ::closedir(entries);
}

TFileKind ReadFileAsItself(const std::string& path, std::string& bytes) {
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0)
        return errno == ENOENT || errno == ENOTDIR ? TFileKind::Missing : TFileKind::Unknown;
    if (!S_ISREG(named.st_mode))
        return KindOfMode(named.st_mode);
    // O_NONBLOCK and the check on the handle: what took the name meanwhile is never waited on.
    const int handle =
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0)
        RaiseOpenError(path, errno);
    struct stat opened;
    if (::fstat(handle, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
        ::close(handle);
        RaiseOpenError(path, "Was replaced while it was read");
    }
    // The size is a hint: the file may grow or shrink while it is read. A read that comes short
    // at or past the size has met the end, which saves asking again.
    const std::size_t size = static_cast<std::size_t>(opened.st_size);
    bytes.resize(size + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2);
        const std::size_t asked = bytes.size() - have;
        const ssize_t n =
            RetryOnInterrupt([&] { return ::read(handle, bytes.data() + have, asked); });
        if (n < 0) {
            const int err = errno;
            ::close(handle);
            RaiseReadError(path, err);
        }
        have += static_cast<std::size_t>(n);
        if (n == 0 || (static_cast<std::size_t>(n) < asked && have >= size))
            break;
    }
    ::close(handle);
    bytes.resize(have);
    return TFileKind::Regular;
}

bool RemoveRegularFile(const std::string& path) {
    // Opened without following a link and looked at on the handle; the name is removed only while
    // it is still that file, so that a link or folder put in its place is never removed.
    const int handle = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0)
        return false;
    struct stat opened, named;
    const bool regular = ::fstat(handle, &opened) == 0 && S_ISREG(opened.st_mode) &&
                         ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
                         named.st_ino == opened.st_ino;
    ::close(handle);
    if (!regular)
        return false;
    if (::unlink(path.c_str()) != 0)
        throw EFileError("Cannot remove file " + path, SystemCode(errno));
    return true;
}

void RenameToFreeName(const std::string& from, const std::string& to) {
    const auto fail = [&](int err) {
        throw EFileError("Cannot rename file " + from + " to " + to, SystemCode(err));
    };
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        fail(errno);
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) != 0)
            fail(errno);
        return;
    }
    if (errno != EEXIST && errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)
        fail(errno);
    // The name looked at first: free, or `from` itself on a file system blind to letter case.
    struct stat a, b;
    if (::lstat(to.c_str(), &b) == 0 &&
        (::lstat(from.c_str(), &a) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino))
        fail(EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0)
        fail(errno);
}

} // namespace cadrelo
