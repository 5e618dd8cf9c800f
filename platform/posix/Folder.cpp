#include "platform/Folder.h"

#include "platform/Exception.h"

#include <cerrno>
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

} // namespace cadrelo
